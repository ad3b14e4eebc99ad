// Messages, items, the party's make-up, shops, battles and saves.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/sound.h"
#include "field/battle_port.h"
#include "field/catalogues.h"
#include "field/commands.h"
#include "field/items.h"
#include "field/main_frame.h"
#include "field/message_display.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/shop.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/rand.h"

namespace qv {

namespace {

constexpr int kMaxOwned = 250;
constexpr int kSoundItemGained = 77;
constexpr int kFirstCollectable = 7800;
constexpr int kLastCollectable = 7999;

// The window reads the text while it is shown; it keeps its own copy, so one buffer will do.
std::string gItemMessage;

// Call this after the party or roster data has changed: nothing is redrawn while
// kFlagPartyRefreshPending is set, or when there is no main frame yet.
void RefreshPartyUnlessPending() {
    if (!GetFlag(kFlagPartyRefreshPending) && gMainFrame) gMainFrame->RefreshParty();
}

bool IsCollectable(int id) {
    return id >= kFirstCollectable && id <= kLastCollectable;
}

// Stops at the table size as well as PartyCount, so a count that is too large cannot read past
// PartyIds; a zero or negative count finds nobody.
bool InParty(int id) {
    for (int i = 0; i < PartyCount && i < kMaxPartySize; ++i)
        if (PartyIds[size_t(i)] == id) return true;
    return false;
}

}  // namespace

// The id can still be negative after the fallback to the leader, so it is tested before it indexes
// PartyActors.
ActorRecord* PartyWalkerArg(int c) {
    int id = PartyIdArg(c);
    return id >= 0 ? &PartyActors[size_t(id)] : nullptr;
}

// Takes a character id, not a party slot, and does not check that the character has joined.
// Negative values fall back to the first member too.
int PartyIdArg(int c) {
    if (c >= 0 && c < kCharacterCount) return c;
    return PartyMember(0);
}

int CmdMes(const ScriptArgs& a) {
    ShowMessage(a.text[0]);
    return 0;
}

int CmdAsk(const ScriptArgs& a) {
    ShowChoice(a.text[0], a.text[1]);
    return 0;
}

int CmdMyMes(const ScriptArgs& a) {
    ActorRecord* w = PartyWalkerArg(a.value[0]);
    // Argument 0 is the speaker and argument 1 the text. Without a walker the marker call gets
    // null and the message still appears.
    ShowSpeakerMarker(w ? w->object : nullptr);
    ShowMessage(a.text[1]);
    return 0;
}

int CmdObjMes(const ScriptArgs& a) {
    int o = a.value[0];
    // An object number out of range leaves the marker as it was; only the message is shown.
    if (o >= 0 && o < ObjectCount && o < kMaxObjects) ShowSpeakerMarker(Objects[size_t(o)].object);
    ShowMessage(a.text[1]);
    return 0;
}

void GainItem(int id) {
    if (id < 0 || id >= kVariableTableSize) return;  // no such inventory entry
    SoundPlay(kSoundItemGained);
    // "\n\n「%s」を手に入れた。" and, when it cannot be kept, "...が、持てないから捨てた。"
    const char* format;
    if (CountItemOwned(uint16_t(id)) < kMaxOwned) {
        SetItemCount(id, uint8_t(GetItemCount(id) + 1));
        // The doubled backslash puts a backslash and an n into the text, not a newline character.
        // The Japanese is spelled as Shift-JIS bytes, so the source file's encoding does not
        // affect it.
        format = "\\n\\n\x81\x75%s\x81\x76\x82\xf0\x8e\xe8\x82\xc9\x93\xfc\x82\xea\x82\xbd\x81\x42";
        // Stores the offset within the collectable range, which fits a byte: id 7803 gives 3, and
        // the last id, 7999, gives 199.
        if (IsCollectable(id)) SetFlag(kFlagCollectPosition, uint8_t(id - kFirstCollectable));
    } else {
        format = "\\n\\n\x81\x75%s\x81\x76\x82\xf0\x8e\xe8\x82\xc9\x93\xfc\x82\xea\x82\xbd\x81\x42"
                 "\x82\xaa\x81\x41\x8e\x9d\x82\xc4\x82\xc8\x82\xa2\x82\xa9\x82\xe7\x8e\xcc\x82\xc4"
                 "\x82\xbd\x81\x42";
    }
    std::string name(FindItem(int16_t(id)).Name());
    std::string f(format);
    // The name is spliced in rather than printed with a format call, so its length needs no buffer
    // limit. Both formats hold one %s, so the search succeeds; the 2 skips those two characters.
    size_t at = f.find("%s");
    gItemMessage = f.substr(0, at) + name + f.substr(at + 2);
    ShowMessage(gItemMessage.c_str());
    if (gMainFrame) gMainFrame->RefreshItemList();
}

int CmdItem(const ScriptArgs& a) {
    int mode = a.value[0], id = a.value[1];
    if (id < 0 || id >= kVariableTableSize) return 0;
    if (mode == 0) {
        GainItem(id);
        return 0;
    }
    // Any mode other than 0 takes one away; a count of zero stays at zero instead of wrapping to
    // 255.
    uint8_t n = GetItemCount(id);
    if (n > 0) SetItemCount(id, uint8_t(n - 1));
    if (IsCollectable(id)) SetFlag(kFlagCollectPosition, uint8_t(id - kFirstCollectable));
    if (gMainFrame) gMainFrame->RefreshItemList();
    return 0;
}

int CmdRecover(const ScriptArgs&) {
    // Restores the whole roster, including characters who are not in the party.
    for (auto& r : CharacterRoster) {
        r.hp = r.maxHp;
        r.mp = r.maxMp;
    }
    RefreshPartyUnlessPending();
    return 0;
}

int CmdJoin(const ScriptArgs& a) {
    int n = a.value[0];
    if (n < 0 || n >= kCharacterCount) return 0;
    // Refusing a character already present keeps the ids unique, so CmdLeave has just one slot to
    // remove.
    if (PartyCount >= kMaxPartySize || PartyCount < 0 || InParty(n)) return 0;
    PartyIds[size_t(PartyCount)] = n;
    ++PartyCount;
    RefreshPartyUnlessPending();
    ClearRememberedCommands();
    return 0;
}

int CmdLeave(const ScriptArgs& a) {
    int n = a.value[0];
    // The last member cannot leave, so a leader remains. InParty also guarantees that the search
    // below ends.
    if (PartyCount <= 1 || PartyCount > kMaxPartySize || !InParty(n)) return 0;
    int i = 0;
    while (PartyIds[size_t(i)] != n) ++i;
    // Closes the gap and keeps the order: with 0, 2, 4 and 2 leaving, slot 1 takes 4 and the count
    // drops to 2. If slot 0 leaves, the next member becomes leader.
    for (; i + 1 < PartyCount; ++i) PartyIds[size_t(i)] = PartyIds[size_t(i + 1)];
    --PartyCount;
    RefreshPartyUnlessPending();
    return 0;
}

int CmdRemove(const ScriptArgs& a) {
    int id = PartyIdArg(a.value[0]);
    CharacterRecord* r = RosterRecord(id);
    if (!r) return 0;
    // Every slot gives its id back, an empty one id 0 (which no list shows); a count never
    // wraps past what its byte holds.
    for (auto& slot : r->equip) {
        int item = slot;
        slot = 0;
        SetItemCount(item, uint8_t(std::min(GetItemCount(item) + 1, 255)));
    }
    // Must follow the loop, so that the totals are worked out with the slots already empty.
    RecomputeCharacterTotals(id);
    RefreshPartyUnlessPending();
    if (gMainFrame) gMainFrame->RefreshItemList();
    return 0;
}

int CmdLevel(const ScriptArgs& a) {
    int id = PartyIdArg(a.value[0]);
    CharacterRecord* r = RosterRecord(id);
    if (!r) return 0;
    // The character's id doubles as its growth row. The level is clamped before the cast, so 0
    // becomes 1 and 200 becomes 99.
    SetCharacterLevel(r, int16_t(id), uint16_t(std::clamp<int32_t>(a.value[1], 1, kMaxLevel)), 0);
    return 0;
}

int CmdSave(const ScriptArgs&) {
    SaveGame(SaveSlot);
    return 0;
}

int CmdCallShop(const ScriptArgs& a) {
    int s = a.value[0];
    if (s < 0 || s >= ShopCount || s >= kMaxShops) return 0;
    const ShopRecord& shop = Shops[size_t(s)];
    OpenShop(ShopText(shop.textOffsets[0]), ShopText(shop.textOffsets[1]),
             ShopText(shop.textOffsets[2]), ShopText(shop.textOffsets[3]), shop.priceRate,
             ShopItemList(s));
    return 0;
}

int CmdFight(const ScriptArgs& a) {
    SetEscapeForbidden(1);
    BeginBattle(a.value[0]);
    return 0;
}

// Picks an index with a chance proportional to its weight. With weights 10, 30, 60 and a draw of
// 35, the first is passed, leaving 25, which is below 30, so the second is taken. A zero weight is
// never picked.
int DrawAreaFormation(const AreaRecord& area) {
    int count = std::min<int>(area.count, kMaxAreaFormations);
    if (area.id == 0 || count == 0) return -1;
    // Sixteen 16-bit weights add up to 1048560 at most, so the sum cannot overflow.
    int32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += area.weights[size_t(i)];
    // A zero sum would make the remainder below divide by zero.
    if (sum == 0) return -1;
    // One draw reaches 32767 at most: larger sums take a second draw so every weight counts.
    int32_t r = sum > platform::kRandMax ? ((platform::Rand() << 15) | platform::Rand()) % sum
                                         : platform::Rand() % sum;
    int pick = 0;
    for (int i = 0; i < count; ++i) {
        if (r < area.weights[size_t(i)]) {
            pick = i;
            break;
        }
        r -= area.weights[size_t(i)];
    }
    return area.formations[size_t(pick)];
}

int CmdFightOnce(const ScriptArgs& a) {
    AreaRecord area = FindArea(int16_t(a.value[0]));
    int formation = DrawAreaFormation(area);
    // Returns 0 when no formation could be drawn and 1 once a battle has begun.
    if (formation < 0) return 0;
    BeginBattle(formation);
    SetEscapeForbidden(1);
    return 1;
}

int CmdNull(const ScriptArgs&) {
    return 0;
}

}  // namespace qv
