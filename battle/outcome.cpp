/*
 * Carries the game from the field into a battle and back. StartBattle saves the field's song and
 * light, builds the stage, the party and the enemies, and hands over to the opening state.
 * ShowBattleResults runs repeatedly after a win: its first call grants the rewards and shows the
 * text, later ones wait for the message to close. EndBattle then fades out, frees the battle's
 * models and textures and restores what was saved. BattleState links the stages, and the fight
 * works on copies of the roster records in BattlePartyCharacters.
 */
#include "battle/outcome.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_display.h"
#include "battle/formulas.h"
#include "battle/records.h"
#include "battle/stage.h"
#include "engine/battle_renderer.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/music.h"
#include "engine/pak.h"
#include "engine/sound.h"
#include "field/catalogues.h"
#include "field/commands.h"
#include "field/field_view.h"
#include "field/items.h"
#include "field/main_frame.h"
#include "field/map.h"
#include "field/message_display.h"
#include "field/party_display.h"
#include "field/roster.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/bmp8.h"
#include "platform/rand.h"
#include "platform/sjis.h"

namespace qv {

// Set by SetUpStage before the battle song starts and played again by EndBattle.
int SavedFieldSong = 0;
int SavedFieldLoop = 0;
std::string ResultsText;
// Zero until the rewards are granted, then 1 while the message is open. This is what keeps
// repeated calls of ShowBattleResults from paying twice.
int32_t ResultsShown = 0;

namespace {

// Read before the battle renderer is initialised and put back after the field renderer is.
ShortVector SavedLightVector{};
// The first level-up of a battle plays its fanfare; later ones only say so.
bool LevelUpAnnounced = false;

// Whole units to 16.16 fixed point: 128 becomes 0x800000. Shifting as unsigned keeps negative
// values defined.
constexpr int32_t Units(int32_t v) { return int32_t(uint32_t(v) << 16); }
constexpr int kBackdropWidth = 640, kBackdropHeight = 400;
constexpr int kSmallWidth = 320, kSmallHeight = 200;
constexpr int kMaxItemCount = 255;
constexpr int kDropLimit = 100;

// Text that cannot be converted becomes an empty string, so a message loses that part instead of
// failing.
std::string Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8).value_or(std::string()); }

void Append(std::string& text, const char* format, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    // snprintf returns the length it wanted, which may exceed the buffer. The limit of 255 cuts
    // long text there, and a negative error result adds nothing.
    if (n > 0) text.append(buf, size_t(std::min<int>(n, int(sizeof buf) - 1)));
}

std::vector<uint8_t> LoadStagePicture(const NameList& list, int entry, int width, int height) {
    // The buffer has its full size and is zeroed before anything can fail, so an unnamed or
    // unreadable picture comes back blank but with the expected dimensions.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
    const std::string_view name = list.Name(entry);
    if (name.empty()) return pixels;
    if (auto file = PakReadWhole(name)) ReadStagePicture(*file, width, height, pixels);
    return pixels;
}

// The texels of a stage texture, or nothing when it is missing.
std::span<const uint8_t> Texels(TimEntry* t) {
    if (!t || !t->pixels || t->sizeClass < 0 || t->sizeClass > 8) return {};
    // Size classes 0 to 8 stand for 256 to 65536 bytes. Taking the smaller of this and the real
    // block size keeps the span inside the allocation.
    const size_t n = std::min(MemSize(t->pixels), size_t(256) << t->sizeClass);
    // The block stays locked after the return, because the span points into it. The caller must
    // call Unlock once it has finished with the texels.
    const uint8_t* p = MemLock(t->pixels);
    if (!p) return {};
    return {p, n};
}
void Unlock(TimEntry* t) {
    if (t && t->pixels) MemUnlock(t->pixels);
}

// The first three groups give up models, while the two label groups give up textures, so the
// argument order matters.
void ReleaseSide(std::span<SceneObject> models, std::span<SceneObject> shadows, std::span<SceneObject> second,
                 std::span<SceneObject> popup, std::span<SceneObject> condition) {
    for (auto* group : {&models, &shadows, &second})
        for (auto& o : *group) ReleaseObjectModels(o);
    for (auto* group : {&popup, &condition})
        for (auto& o : *group) ReleaseObjectTexture(o);
}

bool IsOut(const Battler& b) { return b.condition == kConditionKnockedOut || b.condition == kConditionFled; }

void SetUpStage() {
    // Entry 2 * s holds the full-size picture and 2 * s + 1 the small one: stage 3 uses entries 6
    // and 7. An index outside 0 to 17 is moved to the nearest stage.
    const int s = std::clamp(StageIndex, 0, 17);
    auto backdrop = LoadStagePicture(StageBackList, 2 * s, kBackdropWidth, kBackdropHeight);
    auto fore = LoadStagePicture(StageForeList, 2 * s, kBackdropWidth, kBackdropHeight);
    auto foreSmall = LoadStagePicture(StageForeList, 2 * s + 1, kSmallWidth, kSmallHeight);
    const std::string_view floorName = StageTopList.Name(2 * s);
    const std::string_view sideName = StageSideList.Name(2 * s);
    TimEntry* floor = floorName.empty() ? nullptr : TimLoad(floorName);
    TimEntry* side = sideName.empty() ? nullptr : TimLoad(sideName);

    int song = 0, loop = 0;
    // Has to come before PlayMidiSong, or the battle song would be saved as the field's.
    GetMidiSong(&song, &loop);
    SavedFieldSong = song;
    SavedFieldLoop = loop;
    PlayMidiSong(BattleSong, 1);

    GetLightVector(SavedLightVector);
    if (BattleViewDisplay* view = GetBattleViewDisplay()) InitBattleRenderer(view->FrameBuffer());
    // A missing floor or side texture leaves that part of the stage blank.
    LoadBattleStage(Texels(floor), Texels(side), backdrop, fore, foreSmall);
    // The stage is loaded while the texels are locked; the blocks are unlocked after that, and the
    // textures released last.
    Unlock(floor);
    Unlock(side);
    ClearBattleDrawList();
    if (floor) TimRelease(floor);
    if (side) TimRelease(side);
}

void SetUpParty() {
    BattlePartyCount = std::clamp(PartyCount, 0, kMaxBattleParty);  // five or six: the first four fight
    // Spreads the members evenly between 96 and 160. Four get a step of 12 and stand at 108, 120,
    // 132 and 144; one alone stands at 128. The + 1 also keeps an empty party from dividing by
    // zero.
    const int step = 64 / (BattlePartyCount + 1);
    int x = 96 + step;
    for (int k = 0; k < BattlePartyCount; ++k) {
        const size_t i = size_t(k);
        const int id = PartyMember(k);
        CharacterRecord& c = BattlePartyCharacters[i];
        // A copy, so changes during the fight do not touch the roster record through c. Without a
        // roster record the slot keeps what it held.
        if (const CharacterRecord* r = RosterRecord(id)) c = *r;
        // Puts everyone in the front row whatever the record said, which makes homeY 144 below.
        c.frontRow = 1;
        Battler& b = PartyBattlers[i];
        BattlerFromCharacter(b, c);
        // Comes after BattlerFromCharacter, so no condition from the record is carried into the
        // battle.
        b.condition = kConditionNone;
        b.pendingCondition = 0;
        b.flying = c.enemyMark;
        b.frontRow = c.frontRow;
        // Higher speed starts with a shorter timer: speed 120 gives 880. From 999 upwards it stays
        // at 1.
        b.turnTimer = std::max(1000 - b.combat[kSpd], 1);
        b.side = kSideParty;
        BattlerPlacement& p = PartyPlacements[i];
        // An id outside the character table falls back to model 0 instead of indexing past
        // PartyActors.
        p.modelIndex = id >= 0 && id < kCharacterCount ? PartyActors[size_t(id)].modelName : 0;
        p.variant = uint8_t(kVariantIdle);
        p.homeFacing = 192;
        p.homeX = uint8_t(x);
        p.homeY = uint8_t(b.frontRow ? 144 : 152);
        p.homeZ = 0;
        ReloadMemberModel(k, kKeepModel, kKeepModel);
        SceneObject& model = PartyModels[i];
        SetVisible(model, true);
        model.yaw = 192;
        // A random multiple of 10 up to 25580, so the members' animations do not run in step.
        model.animTime = uint32_t(platform::Rand() % 25590 / 10 * 10);
        // The members start together at (128, 192) and not on their home places; kMoveReturn, set
        // at the end of the loop, goes with this.
        model.x = Units(128);
        model.y = Units(192);
        model.z = 0;
        SceneObject& shadow = PartyBattleShadows[i];
        shadow.descriptor = DataList.Name(0).empty() ? nullptr : MimLoad(DataList.Name(0));
        shadow.animTime = 0;
        shadow.drawFlags = 0;
        MakeBlankLabel(PartyPopupLabels[i]);
        MakeBlankLabel(PartyConditionLabels[i]);
        x += step;
        b.moveState = kMoveReturn;
        b.phase = uint8_t(platform::Rand() % 2560 / 10);
    }
}

}  // namespace

void ReadStagePicture(std::span<const uint8_t> file, int width, int height, std::span<uint8_t> out) {
    const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
    // A buffer too small for the picture is left untouched. Negative sizes count as zero.
    if (out.size() < w * h || w == 0) return;
    // What the file lacks stays zero.
    std::fill(out.begin(), out.begin() + ptrdiff_t(w * h), uint8_t(0));
    platform::ReadBmp8Into(file, platform::Surface8{width, height, width, out.data()});
}

// The order matters: the field's song and light are saved first, slots are cleared before they are
// filled, equipment is attached once the battlers exist, and BattleState changes last.
void StartBattle() {
    // Label textures are named by a running number; starting it over before any label is made
    // keeps every name, and so every texture, the label's own.
    LabelCounter = 0;
    if (gMainFrame) gMainFrame->EnablePartyWindow(false);
    if (BattleCommandDisplay* cmd = GetBattleCommandDisplay()) cmd->CancelCommand();

    SetUpStage();
    SpecialEffect = 0;

    SoundPlay(78);
    if (FieldDisplay* field = GetFieldDisplay()) field->ZoomPulse();
    ScreenEffect(8);
    ShowPartyWindow(false);
    BattleViewDisplay* view = GetBattleViewDisplay();
    if (view) {
        view->EnterFromFieldView();
        // The same black at 255 on which EndBattle's fade finishes.
        view->SetFadeColour(0, 0, 0, 255);
        view->SetClickWait(false);
    }

    // Empties the effect actors left from an earlier battle and ties each placement to its scene
    // object.
    for (int i = 0; i < kMaxEffectActors; ++i) {
        SceneObject& o = EffectActorModels[size_t(i)];
        ReleaseObjectModels(o);
        SetVisible(o, false);
        o.drawFlags = 0;
        Battler& b = EffectActors[size_t(i)];
        b.moveState = kMoveHome;
        b.flying = 0;
        b.side = kSideEffect;
        EffectActorPlacements[size_t(i)].object = &o;
    }
    // Clears all party slots, not just those about to be used, so a smaller party leaves nobody
    // over from the previous battle.
    for (int k = 0; k < kMaxBattleParty; ++k) ClearBattlerSlot(kSideParty, k);
    SetUpParty();
    for (int j = 0; j < kMaxEnemies; ++j) {
        ClearBattlerSlot(kSideEnemy, j);
        // Set after the slot is cleared. 64 and the party's 192 are 128 apart, half of a byte's
        // range, so the two sides face each other.
        EnemyModels[size_t(j)].yaw = 64;
        EnemyPlacements[size_t(j)].homeFacing = 64;
    }
    // Reset before the formation is added, so that the enemies of the last battle are not counted.
    EnemyCount = 0;
    for (auto& s : EffectSprites) {
        s.sprite = nullptr;
        s.animTime = 0;
        s.loopCount = 0;
        s.drawFlags = 0;
    }
    // Needs SetUpParty to have run, since attackKind comes from the battler it fills.
    for (int k = 0; k < BattlePartyCount; ++k)
        AttachEquipmentModels(PartyModels[size_t(k)], BattlePartyCharacters[size_t(k)],
                              PartyBattlers[size_t(k)].attackKind);
    // The count is limited to the formation arrays. A row marked 'F' passes 1 to AddEnemy, any
    // other mark 0.
    const int count = std::clamp<int>(BattleFormation.count, 0, kMaxFormationEnemies);
    for (int n = 0; n < count; ++n)
        AddEnemy(BattleFormation.monsters[size_t(n)], BattleFormation.rows[size_t(n)] == 'F' ? 1 : 0);

    FillLevelFactors();
    LevelUpAnnounced = false;
    ResultsShown = 0;
    DefeatShown = 0;
    BattleState = kBattleStateOpening;
}

namespace {

// Writes one member's part of the results and applies the gains as it goes. It must run once per
// battle, because the proficiencies and the experience are added to the stored values.
void AppendMemberResults(int k) {
    Battler& b = PartyBattlers[size_t(k)];
    CharacterRecord& c = BattlePartyCharacters[size_t(k)];
    Append(ResultsText, "\\f%02x%02x\\n\\n", unsigned(c.id), 1u);
    Append(ResultsText, Sjis("経験値 +%ld\\n").c_str(), long(RewardExp[size_t(k)]));
    for (int w = 0; w < kWeaponSkillCount; ++w)
        if (b.weaponGain[size_t(w)] != 0)
            b.weapon[size_t(w)] = int16_t(std::min(b.weapon[size_t(w)] + b.weaponGain[size_t(w)], 999));
    static constexpr const char* kGroupNames[kSpellGroups] = {"光", "火", "水", "風", "心"};
    for (int g = 0; g < kSpellGroups; ++g) {
        if (b.magicGain[size_t(g)] == 0) continue;
        const int before = b.magic[size_t(g)];
        const int after = std::min(before + b.magicGain[size_t(g)], 999);
        b.magic[size_t(g)] = int16_t(after);
        // A group's level is its proficiency divided by 100. Going from 195 to 205 is announced;
        // from 795 to 805 is not, because the new level is 8.
        if (before / 100 != after / 100 && after / 100 < 8) {
            ResultsText += Sjis(kGroupNames[g]);
            ResultsText += Sjis("系の魔法レベルが上がりました。\\z93\\n");
        }
    }
    ResultsText += "\\v";

    ReloadMemberModel(k, kKeepModel, kVariantVictory);
    // The record learns the proficiencies before it grows, so a level-up keeps them.
    BattlerToCharacter(c, b);
    // Taken before the experience is added, so the level-up lines can print the differences.
    const CharacterRecord before = c;
    c.exp += RewardExp[size_t(k)];
    if (CheckLevelUp(&c)) {
        MakePopupLabel(PartyPopupLabels[size_t(k)], 0, 0, "@@@@", " UP ");
        SetVisible(PartyPopupLabels[size_t(k)], true);
        ResultsText += LevelUpAnnounced ? Sjis("\\nレベルアップ！\\n") : Sjis("\\nレベルアップ！\\x00\\z79\\n");
        LevelUpAnnounced = true;
        Append(ResultsText, "HP%+4d MP%+4d\\n", c.maxHp - before.maxHp, c.maxMp - before.maxMp);
        Append(ResultsText, "STR%+4d VIT%+4d DEX%+4d REF%+4d WIL%+4d INT%+4d\\v", c.base[kStr] - before.base[kStr],
               c.base[kVit] - before.base[kVit], c.base[kDex] - before.base[kDex], c.base[kRef] - before.base[kRef],
               c.base[kWil] - before.base[kWil], c.base[kInt] - before.base[kInt]);
        // The battler was copied to the record before the growth, so the new maxima and level have
        // to be brought back by hand.
        b.maxHp = c.maxHp;
        b.maxMp = c.maxMp;
        b.level = Wrap16(c.level);
    }
}

// Without a main frame this is false, so the results end on the next call instead of waiting
// forever.
bool MessageShowing() { return gMainFrame && gMainFrame->IsWaitPending(); }

}  // namespace

void ShowBattleResults() {
    // Ends the battle as won, without text, gold or experience, and returns before the frame
    // update.
    if (NoRewardsFlag) {
        SetFlag(kFlagBattleOutcome, 1);
        BattleState = kBattleStateEnd;
        RestoreMembersAfterBattle();
        return;
    }
    if (!ResultsShown) {
        // Only camera mode 0 is steered here. The yaw is kept, so the slow turn in the later calls
        // goes on from the current angle.
        if (CameraMode == 0)
            BattleCameraTarget = BattleCamera{Units(128), Units(128), Units(12), BattleCameraTarget.yaw, 0, Units(80),
                                              Units(320)};
        PlayMidiSong(30, 0);
        ResultsText.clear();
        for (int k = 0; k < SideCount(kSideParty); ++k) {
            // Hidden first, because AppendMemberResults may show the label again for a level-up.
            SetVisible(PartyPopupLabels[size_t(k)], false);
            // Knocked-out and fled members gain nothing. Their conditions are read here, before
            // RestoreMembersAfterBattle runs.
            if (!IsOut(PartyBattlers[size_t(k)])) AppendMemberResults(k);
        }
        RestoreMembersAfterBattle();

        // A drop names an item of the catalogue, or nothing.
        uint16_t item = RewardItem;
        // The id is compared because the lookup's record need not belong to the requested item;
        // the size check protects the inventory array.
        if (item != 0 && (FindItem(int16_t(item)).id != int16_t(item) || item >= InventoryCounts.size())) item = 0;
        // With 100 or more owned the drop is left out, and the text does not mention it.
        if (item != 0 && CountItemOwned(item) >= kDropLimit) item = 0;
        Gold += RewardGold;
        if (item == 0) ResultsText += "\\n";
        Append(ResultsText, Sjis("\\n%ldＧを手に入れた。\\n").c_str(), long(RewardGold));
        if (item != 0) {
            // Limiting the sum to 255 keeps the uint8_t cast from wrapping a full count to 0.
            SetItemCount(item, uint8_t(std::min(GetItemCount(item) + 1, kMaxItemCount)));
            ResultsText += Sjis("\\n「");
            ResultsText += FindItem(int16_t(item)).Name();
            ResultsText += Sjis("」を手に入れた。\\z77\\n");
        }
        ResultsShown = 1;
        ShowMessage(ResultsText.c_str());
    } else {
        // The + 1 keeps the camera turning even when the clock advanced by less than 50.
        if (CameraMode == 0) BattleCameraTarget.yaw += int32_t(TickFrameClock() / 50 + 1);
        if (!MessageShowing()) {
            ResultsShown = 0;
            SetFlag(kFlagBattleOutcome, 1);
            BattleState = kBattleStateEnd;
        }
    }
    // Reached by the first call and the waiting ones alike, so the scene keeps moving behind the
    // message.
    UpdateBattleFrame(GetFrameDelta());
}

void EndBattle() {
    BattleViewDisplay* view = GetBattleViewDisplay();
    int w = 1;
    do {
        // Blocks until the screen is black. The + 1 guarantees progress when little time has
        // passed, so the loop ends; a tick of 30 adds 11.
        w = std::min<int>(w + int(TickFrameClock() / 3) + 1, 255);
        if (view) view->SetFadeColour(0, 0, 0, w);
    } while (w < 255);
    if (view) view->ClearScreen();

    for (auto& s : EffectSprites) ReleaseObjectTexture(s);
    ReleaseSide(EnemyModels, EnemyShadows, EnemySecondModels, EnemyPopupLabels, EnemyConditionLabels);
    ReleaseSide(PartyModels, PartyBattleShadows, PartySecondModels, PartyPopupLabels, PartyConditionLabels);
    for (auto& o : EffectActorModels) ReleaseObjectModels(o);
    // The members' totals are recomputed through their ids, then their parameter windows are
    // refreshed.
    for (int k = 0; k < SideCount(kSideParty); ++k) {
        RecomputeCharacterTotals(BattlePartyCharacters[size_t(k)].id);
        RefreshParameterWindow(k);
    }

    if (view) view->ReturnToFieldView();
    // Gold, items and members may have changed in the results, so their windows are refreshed
    // before the party window is shown again.
    if (gMainFrame) {
        gMainFrame->RefreshGold();
        gMainFrame->RefreshItemList();
        gMainFrame->RefreshParty();
    }
    if (PartyDisplay* party = GetPartyDisplay()) party->RebuildItemList();
    ShowPartyWindow(true);
    ScreenEffect(0);

    // The renderer is set up first, so that its initialisation cannot overwrite the light and
    // scale set next.
    InitFieldRenderer();
    SetLightVector(SavedLightVector);
    SetModelScale(FieldMode ? 0x1555 : 0x2000);
    ClearSceneList();
    PlayMidiSong(SavedFieldSong, SavedFieldLoop);
    if (gMainFrame) gMainFrame->EnablePartyWindow(true);
    // Left to the end, when the field's display, song and party window are back.
    BattleState = kBattleStateStart;
}

}  // namespace qv
