/*
 * Drives the menu in which one party member picks a battle action, as a state machine that fills
 * pages but draws nothing. Setup comes first, because the pages read the ids and the member copied
 * there. Start then opens the command page, and Step moves by +1 or -1 along index 0 for commands,
 * 1 for a list, 2 for targets and 3 for the end. The Select methods record choices between steps,
 * and a changed type sends the next Step down another path. Pages share the type, parameter,
 * target mode, side and target, so an earlier choice is proposed again where it still fits.
 */
#include "battle/command_model.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/lists.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/variables.h"
#include "platform/sjis.h"

namespace qv {

namespace {

// The position is the command type: FillCommands stores it as the row's data, and SelectCommand
// copies that data into type_. Reordering the names alone would start the wrong command.
constexpr const char* kCommandNames[] = {"攻撃", "魔法", "道具", "防御", "逃走"};
constexpr const char* kNext = "次へ>";
constexpr const char* kExecute = "実行";
constexpr const char* kPartyRoot = "パーティ";
constexpr const char* kEnemyRoot = "敵";
constexpr int kFirstSpellGroup = 1, kLastSpellGroup = 9;
constexpr int kLastSpellLevel = 19;
constexpr int kLastItemId = 8191;

std::string Utf8(std::string_view sjis) { return platform::SjisToUtf8Lossy(sjis); }

// Index in the upper 16 bits, side in the lower: index 2 on side 1 is 0x00020001. SelectTreeItem
// takes it apart again, so both must change together.
uint32_t TreeData(uint32_t index, uint32_t side) { return (index << 16) | side; }

// The parameter holds (group << 16) | level, so 196612 means group 3, level 4.
const MagicRecord& SpellOfParameter(int32_t parameter) {
    return FindMagicByGroupRank(int16_t(parameter >> 16), int16_t(parameter & 0xFFFF));
}

}  // namespace

// The limits are cut to whole numbers. With maxHp 99 they are 19 and 39, so 18 hp gives 6, 19
// gives 3 and 39 gives 2.
int FaceExpression(int32_t hp, int32_t maxHp) {
    if (hp < maxHp * 2 / 10) return 6;
    if (hp < maxHp * 4 / 10) return 3;
    return 2;
}

MemberHeader BattleCommandModel::Setup(std::vector<int32_t> partyIds, std::vector<int32_t> enemyIds,
                                       const CharacterRecord& member) {
    partyIds_ = std::move(partyIds);
    enemyIds_ = std::move(enemyIds);
    member_ = member;
    MemberHeader h;
    h.maxHp = member.maxHp;
    h.maxMp = member.maxMp;
    h.hp = std::max<int32_t>(0, std::min<int32_t>(member.hp, member.maxHp));
    h.mp = std::max<int32_t>(0, std::min<int32_t>(member.mp, member.maxMp));
    // Uses the clamped hp, so the face agrees with the number in the header even when the record
    // holds more than maxHp or less than 0.
    h.expression = FaceExpression(h.hp, h.maxHp);
    h.name = Utf8(UserNameList.Name(member.id));
    h.facePath = FaceFileName(member.id, h.expression);
    return h;
}

CommandPage BattleCommandModel::Start(int32_t type, int32_t parameter, int32_t side, int32_t target) {
    type_ = type;
    parameter_ = parameter;
    side_ = side;
    target_ = target;
    // One before the command page, so that the Step(+1) below lands on index 0.
    stepIndex_ = -1;
    finished_ = false;
    // The first step of any command shows a page.
    return *Step(+1);
}

// Moves by a and returns the page to show, or nullopt once the command is settled; after that each
// call returns nullopt until Start runs again. Indexes that match no case fall back to 0, so going
// back from the command page shows it again.
std::optional<CommandPage> BattleCommandModel::Step(int a) {
    if (finished_) return std::nullopt;
    const int32_t b = stepIndex_ + a;
    stepIndex_ = b;
    auto finish = [this]() -> std::optional<CommandPage> {
        finished_ = true;
        return std::nullopt;
    };
    switch (type_) {
        case kActionMagic:
        case kActionItem:
            if (b == 1) return ShowStep(type_ == kActionMagic ? CommandStep::Spells : CommandStep::Items);
            // The list page has set the target mode by now. Mode 0 needs no target page and ends
            // here at index 2, which GetResult still counts as past the list, so side_ and target_
            // go out as earlier pages left them.
            if (b == 2) {
                if (targetMode_ != 0) return ShowStep(CommandStep::Target);
                return finish();
            }
            if (b == 3) return finish();
            stepIndex_ = 0;
            return ShowStep(CommandStep::Commands);
        case kActionDefend:
        case kActionFlee: {
            // These commands need neither list nor target: the first step forward from the command
            // page finishes them. The index returns to 0 in both cases, so GetResult gives
            // kWholeSide for side and target.
            CommandPage p = ShowStep(CommandStep::Commands);
            const bool done = stepIndex_ == 1;
            stepIndex_ = 0;
            if (done) return finish();
            return p;
        }
        default:
            type_ = kActionAttack;
            // An attack has no list step: forward from the commands goes straight to the
            // target, and back from the target goes straight to the commands.
            if (b == 1) stepIndex_ = a > 0 ? 2 : 0;
            if (stepIndex_ == 2) return ShowStep(CommandStep::Target);
            if (stepIndex_ == 3) return finish();
            stepIndex_ = 0;
            return ShowStep(CommandStep::Commands);
    }
}

CommandPage BattleCommandModel::ShowStep(CommandStep k) {
    CommandPage p;
    p.step = k;
    switch (k) {
        case CommandStep::Commands: FillCommands(p); break;
        case CommandStep::Target: FillTargets(p); break;
        case CommandStep::Spells: FillSpells(p); break;
        case CommandStep::Items: FillItems(p); break;
    }
    // The copy is kept because SelectListRow looks up its row here and the Select methods update
    // the selection in it.
    page_ = p;
    return p;
}

ButtonState BattleCommandModel::CommandButton() const {
    // Commands beyond the item command finish on the next press, so their button says execute; the
    // others lead to another page.
    return {type_ > kActionItem ? kExecute : kNext, true};
}

ButtonState BattleCommandModel::ListButton() const {
    return {targetMode_ != 0 ? kNext : kExecute, true};
}

void BattleCommandModel::FillCommands(CommandPage& p) {
    for (int i = 0; i < 5; ++i) {
        p.rows.push_back({kCommandNames[i], i, i, {}, {}});
        if (type_ == i) p.selectedRow = i;
    }
    p.next = CommandButton();
    p.backEnabled = false;
    // Starts from the attack's setting, one enemy. Magic and items replace the mode when their
    // list is filled.
    targetMode_ = -1;
    side_ = 1;
    if (target_ == kWholeSide) target_ = 0;
}

void BattleCommandModel::FillTargets(CommandPage& p) {
    // The sign of the mode picks the proposed side, negative for enemies, and a magnitude of 1
    // means a single battler. Other magnitudes aim at a whole side, so the roots get no children
    // and only a side can be picked.
    const int32_t m = targetMode_;
    side_ = m >= 0 ? 0 : 1;
    const bool one = std::abs(m) == 1;
    if (!one) target_ = kWholeSide;
    else if (target_ == kWholeSide) target_ = 0;

    TargetNode& party = p.roots[0];
    TargetNode& enemies = p.roots[1];
    party = {kPartyRoot, kImageCollapsed, int32_t(TreeData(kWholeSide, 0)), false, {}};
    enemies = {kEnemyRoot, kImageCollapsed, int32_t(TreeData(kWholeSide, 1)), false, {}};
    if (one) {
        for (size_t i = 0; i < partyIds_.size(); ++i)
            party.children.push_back({Utf8(UserNameList.Name(partyIds_[i])), kImageBattler,
                                      int32_t(TreeData(uint32_t(i), 0)), false, {}});
        for (size_t i = 0; i < enemyIds_.size(); ++i)
            enemies.children.push_back({Utf8(FindMonster(int16_t(enemyIds_[i])).Name()),
                                        kImageBattler, int32_t(TreeData(uint32_t(i), 1)), false, {}});
        TargetNode& proposed = m <= 0 ? enemies : party;
        proposed.expanded = true;
        proposed.image = kImageExpanded;
    }

    const int32_t want = int32_t(TreeData(uint32_t(target_) & 0xFFFF, uint32_t(side_)));
    bool found = false;
    for (const TargetNode& r : p.roots) {
        found = found || r.data == want;
        for (const TargetNode& c : r.children) found = found || c.data == want;
    }
    p.selectedData = want;
    // A remembered index can lie past the end of the list: target 3 with two enemies matches no
    // node, so the first enemy is taken. With no battlers on that side the root itself is
    // selected.
    if (!found) {
        const TargetNode& root = p.roots[size_t(side_)];
        if (one && !root.children.empty()) {
            target_ = 0;
            p.selectedData = root.children.front().data;
        } else {
            target_ = one ? 0 : kWholeSide;
            p.selectedData = root.data;
        }
    }
    p.next = {kExecute, true};
    p.backEnabled = true;
}

int32_t BattleCommandModel::TargetModeOfParameter() const {
    if (type_ == kActionMagic) return SpellOfParameter(parameter_).target;
    if (type_ == kActionItem) {
        const ItemRecord& item = FindItem(int16_t(parameter_));
        // An item has no mode of its own but takes that of the spell it triggers. A record with
        // another id, or one without a spell, counts as needing no target.
        if (item.id != parameter_ || item.effectSpell < 0) return 0;
        return FindMagicById(item.effectSpell).target;
    }
    return 0;
}

// The chosen row gives the parameter and the target mode; the first row when none was chosen.
// An empty list leaves nothing to do but go back.
void BattleCommandModel::SettleListChoice(CommandPage& p) {
    if (p.rows.empty()) {
        parameter_ = 0;
        targetMode_ = 0;
        p.next = {kExecute, false};
    } else {
        if (p.selectedRow < 0) p.selectedRow = 0;
        parameter_ = p.rows[size_t(p.selectedRow)].data;
        // Must follow the parameter and precede ListButton, which reads the mode to choose between
        // next and execute.
        targetMode_ = TargetModeOfParameter();
        p.next = ListButton();
    }
    p.backEnabled = true;
}

void BattleCommandModel::FillSpells(CommandPage& p) {
    p.spellColumns = true;
    for (int g = kFirstSpellGroup; g <= kLastSpellGroup; ++g) {
        for (int l = 0; l <= kLastSpellLevel; ++l) {
            const MagicRecord& s = FindMagicByGroupRank(int16_t(g), int16_t(l));
            // A record that does not match the group and level asked for marks a gap in the table
            // and is skipped.
            if (s.group != g || s.level != l) continue;
            if (!CanUseMagic(&member_, s.id) || !HasMagicMp(&member_, s.id)) continue;
            if (s.use == 'F') continue;  // field only
            const int32_t data = (g << 16) | l;
            p.rows.push_back({Utf8(s.Name()), kImageFirstSpellGroup + g, data,
                              std::to_string(s.mpCost), Utf8(s.Description())});
            // Rows come in rising order of data, so this finds the last spell used or, if it is no
            // longer listed, the next one above it. A parameter left by the item list is at most
            // 8191, below the lowest spell value of 65536, and so selects the first row.
            if (p.selectedRow < 0 && data >= parameter_) p.selectedRow = int(p.rows.size()) - 1;
        }
    }
    SettleListChoice(p);
}

void BattleCommandModel::FillItems(CommandPage& p) {
    p.spellColumns = false;
    for (int id = 1; id <= kLastItemId; ++id) {
        const int owned = GetItemCount(id);
        if (owned == 0) continue;
        const ItemRecord& item = FindItem(int16_t(id));
        if (item.id != id || item.effectSpell < 0) continue;
        if (item.use == 'F' || item.use == 'E') continue;  // field use only, or equipment
        p.rows.push_back({Utf8(item.Name()), item.icon - 1, id, std::to_string(owned),
                          Utf8(item.Description())});
        // Only an exact match is selected again; if that item is used up, SettleListChoice takes
        // the first row.
        if (id == parameter_) p.selectedRow = int(p.rows.size()) - 1;
    }
    SettleListChoice(p);
}

ButtonState BattleCommandModel::SelectCommand(int32_t data) {
    if (data < kActionAttack || data > kActionFlee) return CommandButton();
    type_ = data;
    // An attack has no list page to set its target mode, so it is set here.
    if (type_ == kActionAttack) {
        targetMode_ = -1;
        side_ = 1;
        if (target_ == kWholeSide) target_ = 0;
    }
    page_.selectedRow = data;
    return CommandButton();
}

ButtonState BattleCommandModel::SelectListRow(int row) {
    // A row outside the page changes nothing and returns the present button.
    if (row < 0 || size_t(row) >= page_.rows.size()) return page_.next;
    page_.selectedRow = row;
    parameter_ = page_.rows[size_t(row)].data;
    targetMode_ = TargetModeOfParameter();
    page_.next = ListButton();
    return page_.next;
}

bool BattleCommandModel::SelectTreeItem(int32_t data, bool hasChildren) {
    // A mode for one battler refuses a side's root while it has battlers under it. Otherwise the
    // side comes from the node, so the player may aim at the side that was not proposed.
    if (std::abs(targetMode_) == 1 && hasChildren) return false;
    side_ = int32_t(uint32_t(data) & 0xFFFF);
    target_ = int32_t((uint32_t(data) >> 16) & 0xFFFF);
    page_.selectedData = data;
    return true;
}

CommandResult BattleCommandModel::GetResult() const {
    // Only past the list step do side and target count as chosen; before that, kWholeSide fills
    // both.
    if (stepIndex_ > 1) return {type_, parameter_, side_, target_};
    return {type_, parameter_, kWholeSide, kWholeSide};
}

}  // namespace qv
