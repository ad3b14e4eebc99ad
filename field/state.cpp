/*
 * Drives the game one tick at a time through two nested state machines. The top-level one chooses
 * between title, game, movie and collect book; its game state hands over to the second, which runs
 * a new game, a field frame, a script step or a battle step. A field frame reads the clock, moves
 * the world in fixed steps, draws, and then lets triggers or a random encounter pick the next game
 * state. The movie and the book store the state they came from and go back to it when they close.
 */
#include "field/state.h"

#include <algorithm>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/music.h"
#include "engine/pak.h"
#include "engine/scene.h"
#include "field/battle_port.h"
#include "field/book_display.h"
#include "field/catalogues.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/map.h"
#include "field/movie_display.h"
#include "field/party_display.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "field/walk.h"
#include "platform/rand.h"

namespace qv {

int32_t TopState = 0;
int32_t PreviousTopState = 0;
int32_t ResumeTopState = 0;
int32_t GameState = 0;
int32_t EncounterCounter = 5;
uint8_t GlobalPalette[768] = {};
SceneObject SpeakerMarker;

namespace {

// World and camera move in whole steps of 30 clock units; accumulators carry the remainder from
// frame to frame.
constexpr uint32_t kWorldTick = 30;

uint32_t WorldAccumulator = 0;
uint32_t CameraAccumulator = 0;
uint32_t MarkerSpinAccumulator = 0;
// 0 means the next movie tick opens the movie, 1 that it is open and polled. BookPhase works the
// same way.
int32_t MoviePhase = 0;
int32_t BookPhase = 0;
int32_t FirstEntry = 1;

bool WaitPending() { return gMainFrame && gMainFrame->IsWaitPending(); }

void RefreshPanes() {
    if (!gMainFrame) return;
    gMainFrame->RefreshParty();
    gMainFrame->RefreshItemList();
    gMainFrame->RefreshGold();
}

void EnterGame() {
    FieldViewSetPictureMode(false);
    // False when no title was loaded, as after a battle that sets TopState to 10 during play; the
    // window set-up is then skipped.
    if (UnloadTitleScreen()) {
        if (FirstEntry) {
            if (gMainFrame) gMainFrame->LoadGameWindowLayouts();
            FirstEntry = 0;
        } else {
            HideParameterWindows();
            if (gMainFrame) gMainFrame->RefreshParty();
            ShowPartyWindow(true);
        }
    }
    FieldViewShow();
    if (gMainFrame) gMainFrame->SetPartyWindowEnabled(!WaitPending());
    // Both are set before the game runs, so a movie or book begun in this first step returns to
    // 20.
    TopState = 20;
    PreviousTopState = 20;
    RunGameState();
}

void NewGame() {
    InitFieldRenderer();
    ResetCharacterRoster();
    // Flags, items and gold are cleared before the scenario loads, because the object init scripts
    // and event 1 run on them.
    FlagArray.fill(0);
    InventoryCounts.fill(0);
    TreasureFlags.fill(0);
    Gold = 0;
    LoadScenario(MapList.Name(0));
    RunObjectInitScripts();
    RefreshPanes();
    SetScriptMode(2);
    // A non-zero result means the event's script is still going, so state 20 keeps stepping it;
    // otherwise play starts in the field.
    GameState = StartEventScript(1) ? 20 : 10;
    ClearRememberedCommands();
    // Last game's magic tree and spell list belong to characters that no longer exist.
    if (PartyDisplay* party = GetPartyDisplay()) {
        party->MarkTreeStale();
        party->RebuildMagicList();
    }
    // Refreshed a second time because event 1 has run since the first refresh.
    RefreshPanes();
}

void StartMapEvent() {
    SetScriptMode(2);
    GameState = StartEventScript(1) ? 20 : 10;
}

void BattleTick() {
    if (!BattleStep()) return;
    // A random battle (40) goes back to the field, a scripted one (50) to its script.
    GameState = GameState == 40 ? 10 : 20;
    if (GetFlag(kFlagBattleOutcome) == 2) {
        TopState = 10;
        if (LoadGame(SaveSlot)) {
            // Overrides the state chosen above: a loaded game goes on in the script state
            // whichever kind of battle ended.
            GameState = 20;
            RefreshPanes();
        } else {
            ResetNewGame();
        }
        // Written last, so that neither loading nor resetting can leave another value in the flag.
        SetFlag(kFlagSaveLoadResult, 2);
    }
}

void AnimateSpeakerMarker(uint32_t units) {
    SceneObject& m = SpeakerMarker;
    // Comes before the hidden test, so a marker drawn last frame and hidden since still has its
    // place repaired.
    if (m.drawn) {
        RepairUnderObject(&m);
        m.drawn = 0;
    }
    // The yaw doubles as the visible switch. It starts at 1 and grows by 4, so it stays one above
    // a multiple of 4 and never reaches 0 by itself, even when 16 bits wrap: 65533 is followed by
    // 1.
    if (m.yaw == 0) return;
    MarkerSpinAccumulator += GetFrameDelta();
    if (MarkerSpinAccumulator >= 30) {
        // With 75 units n is 2: the yaw gains 8 and 15 units stay for the next frame.
        uint32_t n = MarkerSpinAccumulator / 30;
        MarkerSpinAccumulator -= 30 * n;
        m.yaw = uint16_t(m.yaw + 4 * n);
    }
    if (const MimEntry* d = m.descriptor) {
        m.animTime += GetFrameDelta() * d->speed / 30;
        if (m.animTime >= d->loopEnd * 100) m.animTime = d->loopStart * 100;
    }
    RegisterSceneObject(&m);
}

}  // namespace

void ResetFieldAccumulators() { WorldAccumulator = CameraAccumulator = MarkerSpinAccumulator = 0; }

void RunTopState() {
    switch (TopState) {
        case 0:
            TitleScreenTick();
            PreviousTopState = TopState;
            break;
        case 10:
            EnterGame();
            break;
        case 20:
            // Stored before the step, unlike the other states. If the step changes TopState to 30,
            // the movie's first tick must still read 20 here; reading 30 would make the movie
            // return to itself.
            PreviousTopState = 20;
            RunGameState();
            break;
        case 30:
            MovieStateTick();
            PreviousTopState = TopState;
            break;
        case 40:
            CollectBookStateTick();
            PreviousTopState = TopState;
            break;
        default:
            PreviousTopState = TopState;
            break;
    }
}

void RunGameState() {
    switch (GameState) {
        case 0:
            NewGame();
            break;
        case 10:
            RunFieldFrame();
            break;
        case 20:
            // 0 means the script is over, 10 starts event 1 with a fresh encounter counter, and 30
            // goes to a scripted battle. Other results leave the state at 20, so the next tick
            // steps the script again.
            switch (ScriptStep(nullptr)) {
                case 0:
                    GameState = 10;
                    break;
                case 10:
                    EncounterCounter = 5;
                    StartMapEvent();
                    break;
                case 30:
                    GameState = 50;
                    break;
                default:
                    break;
            }
            break;
        case 40:
        case 50:
            BattleTick();
            break;
        default:
            break;
    }
}

// A frame shorter than a clock unit brings 0: the remainder waits for the next frame. Dropping
// it would freeze the world whenever frames run faster than the millisecond clock.
void AdvanceWorld(uint32_t units) {
    WorldAccumulator += units;
    bool first = true;
    // With nothing left over, 70 units make two steps and leave 10. Walk input is told which step
    // is the first of the call.
    while (WorldAccumulator >= kWorldTick) {
        FieldViewUpdateWalkInput(first);
        first = false;
        StepPartyActors();
        StepWalkers();
        WorldAccumulator -= kWorldTick;
    }
}

void RenderFieldFrame(uint32_t units) {
    // The list is rebuilt each frame: clear it, let the animation calls register their objects,
    // move the camera, then draw.
    ClearSceneList();
    AnimatePartyActors(units);
    AnimateMapObjects(units);
    AnimateSpeakerMarker(units);
    CameraAccumulator += units;
    while (CameraAccumulator >= kWorldTick) {
        StepCamera();
        CameraAccumulator -= kWorldTick;
    }
    if (!WaitPending() && ScriptRunning == 0 && GetFlag(kFlagEncounterFreeSteps) != 0) {
        // Toggled before and after drawing, so the party is translucent only in this frame's
        // picture. Both calls must stay paired.
        TogglePartyTranslucency();
        DrawSceneObjects();
        TogglePartyTranslucency();
    } else {
        DrawSceneObjects();
    }
    FieldViewPresent();
}

void RunFieldFrame() {
    SetBattleClock(0);
    uint32_t d = TickFrameClock();
    AdvanceWorld(d);
    RenderFieldFrame(d);
    if (DispatchTriggers()) {
        GameState = 20;
        // A running script takes over here, so no battle can be rolled in the same frame.
        return;
    }
    RollRandomEncounter();
}

void RollRandomEncounter() {
    // Taken before the returns below, so a step made during encounter-free walking is used up and
    // not counted later.
    const int stepped = TakeStepFlag() ? 1 : 0;
    // A step the encounter-free count pays for never rolls, whatever the counter says.
    if (uint8_t freeSteps = GetFlag(kFlagEncounterFreeSteps)) {
        SetFlag(kFlagEncounterFreeSteps, uint8_t(freeSteps - stepped));
        return;
    }
    EncounterCounter -= stepped;
    // Once the counter is at 0 or below, each further step rolls again until a battle resets it.
    if (EncounterCounter > 0 || !stepped || NoRandomEncounters) return;
    const AreaRecord& area = FindArea(int16_t(GetFlag(kFlagEncounterArea)));
    const int count = std::min<int>(area.count, kMaxAreaFormations);
    if (area.id == 0 || count == 0) return;
    // The roll is 0 to 99, so a chance of 25 wins on 0 to 24.
    if (platform::Rand() % 1000 / 10 >= area.chance) return;
    uint16_t sum = 0;
    for (int i = 0; i < count; ++i) sum = uint16_t(sum + area.weights[size_t(i)]);
    if (sum == 0) return;
    // r lies in 0 to sum - 1. With weights 10, 30, 60 and r = 35, the running sum goes 10, 40 and
    // stops at the second formation.
    const int r = platform::Rand() % (sum * 10) / 10;
    int chosen = area.formations[0];
    uint16_t running = 0;
    for (int i = 0; i < count; ++i) {
        running = uint16_t(running + area.weights[size_t(i)]);
        if (running > r) {
            chosen = area.formations[size_t(i)];
            break;
        }
    }
    SetEscapeForbidden(0);
    BeginBattle(chosen);
    GameState = 40;
    // Gives 5 to 29 steps before the next roll.
    EncounterCounter = platform::Rand() % 250 / 10 + 5;
}

// The first tick opens the movie, and later ticks only poll it until it is finished.
void MovieStateTick() {
    if (MoviePhase == 0) {
        PauseMidi();
        ResumeTopState = PreviousTopState;
        if (gMainFrame) {
            gMainFrame->EnablePartyWindow(false);
            gMainFrame->EnableMenus(false);
            gMainFrame->HideChildren();
        }
        while (!PlayMovieFile("QUORVAN\\AVI\\OPENING.AVI")) {
        }
        MoviePhase = 1;
        return;
    }
    if (!IsMovieFinished()) return;
    StopMovie();
    if (gMainFrame) gMainFrame->RestoreChildren();
    MoviePhase = 0;
    TopState = ResumeTopState;
    if (gMainFrame) {
        gMainFrame->EnablePartyWindow(true);
        gMainFrame->EnableMenus(true);
    }
    ResumeMidi();
}

void CollectBookStateTick() {
    if (BookPhase == 0) {
        ResumeTopState = PreviousTopState;
        if (gMainFrame) {
            gMainFrame->EnablePartyWindow(false);
            gMainFrame->HideChildren();
        }
        OpenCollectBook();
        BookPhase = 1;
        return;
    }
    if (!CollectBookCloseRequested()) return;
    CloseCollectBook();
    if (gMainFrame) {
        gMainFrame->RestoreChildren();
        gMainFrame->EnablePartyWindow(true);
    }
    FieldViewSetPaletteBlend(-1, -1, -1, -1);
    BookPhase = 0;
    TopState = ResumeTopState;
}

int InitSpeakerMarker() {
    // Resets the whole object; an empty list name leaves the descriptor null, and the marker then
    // has no animation time to advance.
    SpeakerMarker = SceneObject{};
    std::string_view name = DataList.Name(1);
    SpeakerMarker.descriptor = name.empty() ? nullptr : MimLoad(name);
    SpeakerMarker.yaw = 0;
    return 0;
}

void FreeSpeakerMarker() {
    if (SpeakerMarker.descriptor) MimRelease(SpeakerMarker.descriptor);
    SpeakerMarker.descriptor = nullptr;
    SpeakerMarker.yaw = 0;
}

void ShowSpeakerMarker(SceneObject* object) {
    if (!object) {
        SpeakerMarker.yaw = 0;
        return;
    }
    // The position is copied once, so the marker does not follow an object that moves afterwards.
    SpeakerMarker.yaw = 1;
    SpeakerMarker.x = object->x;
    SpeakerMarker.y = object->y;
    // Two whole units above the object in 16.16 fixed point.
    SpeakerMarker.z = int32_t(uint32_t(object->z) + (2u << 16));
    SpeakerMarker.animTime = 0;
}

int InitModelBuffers() {
    AllocModelScratch();
    // Zeroed first, so a missing or short palette file leaves zeros.
    std::fill(std::begin(GlobalPalette), std::end(GlobalPalette), 0);
    if (PakHandle h = PakOpen("data\\global.pal", "rb")) {
        PakRead(GlobalPalette, 1, sizeof GlobalPalette, h);
        PakClose(h);
    }
    return 0;
}

void FreeModelBuffers() { FreeModelScratch(); }

}  // namespace qv
