/*
 * Plays the command list that presents one battle action, and owns that list and its scratch
 * state. PlayBattleSequence takes the position from CurrentAction, has a Player execute commands
 * from there until one has drawn a frame or the sequence ends, and stores the position back.
 * Movement commands only set targets and move states; the world steps inside later frames carry
 * them out, and wait or loop commands test the result. The loop mark, wait time and registers are
 * globals because a Player lives for a single call.
 */
#include "battle/sequence.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>

#include "battle/battle_display.h"
#include "battle/build_util.h"
#include "battle/records.h"
#include "battle/stage.h"
#include "battle/state.h"
#include "engine/sound.h"
#include "field/main_frame.h"
#include "field/state.h"
#include "platform/message_box.h"
#include "platform/rand.h"

namespace qv {

std::array<SequenceCommand, kSequenceLength> BattleSequence{};
int32_t SequenceCount = 0;
std::array<PositionRegister, kPositionRegisters> PositionRegisters{};
// Index a loop command jumps to while its test fails. It is 0 until SeqLoopMark runs and again
// after SeqEnd, so a loop without a mark starts over at the first command.
int32_t LoopMark = 0;
uint32_t WaitAccumulator = 0;
FlashState Flash{};

namespace {

SequencePlayerHooks Hooks{};

constexpr int kTrailSprite = 25;

bool IsBattlerKind(int32_t kind) { return kind == kSideParty || kind == kSideEnemy || kind == kSideEffect; }

bool IsShowKind(int32_t kind) {
    return IsModelKind(kind) || kind == 2 || kind == 3 || kind == 12 || kind == 13 || kind == kKindEffectSprite;
}

int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

class Player {
public:
    explicit Player(int32_t p) : p_(p) {}

    // Runs until a frame has been drawn or the sequence ended; false on a malformed command.
    bool Run() {
        for (;;) {
            if (p_ < 0 || p_ >= kSequenceLength) return false;
            const SequenceCommand c = BattleSequence[size_t(p_)];
            Outcome o = Execute(c);
            if (o == Outcome::Fault) return false;
            if (o == Outcome::Ended) return true;
            // Moving past the last slot is a fault even if a frame was just drawn, so a full list
            // has to finish with SeqEnd.
            if (p_ >= kSequenceLength) return false;
            if (o == Outcome::FrameDrawn) return true;
        }
    }
    int32_t Position() const { return p_; }

private:
    enum class Outcome { Next, FrameDrawn, Ended, Fault };

    struct BattlerRef {
        Battler* battler;
        BattlerPlacement* placement;
        SceneObject* model;
    };

    std::optional<BattlerRef> BattlerAt(const SequenceCommand& c) {
        if (!IsBattlerKind(c.kind)) return std::nullopt;
        Battler* b = BattlerOf(c.kind, c.index);
        BattlerPlacement* p = PlacementOf(c.kind, c.index);
        SceneObject* m = FindSceneObject(c.kind, c.index);
        if (!b || !p || !m) return std::nullopt;
        return BattlerRef{b, p, m};
    }

    static PositionRegister* Register(int32_t r) {
        return r >= 0 && r < kPositionRegisters ? &PositionRegisters[size_t(r)] : nullptr;
    }

    // (a1, a2, a3), or register a2 when a1 is kFromRegister.
    static std::optional<PositionRegister> PositionOperand(const SequenceCommand& c) {
        // The value -1 is reserved for the register form, so a literal x of -1/65536 cannot be
        // given. A register is copied, and changing it later does not move a target already set.
        if (c.a1 != kFromRegister) return PositionRegister{c.a1, c.a2, c.a3};
        if (PositionRegister* r = Register(c.a2)) return *r;
        return std::nullopt;
    }

    static void Target(BattlerPlacement& p, const PositionRegister& at) {
        // Keeps the integer part of 16.16 in 8 bits: 128.5 is 0x00808000 and gives 128. Values
        // outside 0..255 wrap, so 300.0 gives 44.
        p.targetX = uint8_t(at.x >> 16);
        p.targetY = uint8_t(at.y >> 16);
        p.targetZ = uint8_t(at.z >> 16);
    }

    // One frame: the clock, then the world and the picture.
    uint32_t Frame() {
        uint32_t dt = Hooks.tick ? Hooks.tick() : TickFrameClock();
        if (Hooks.frame)
            Hooks.frame(dt);
        else
            UpdateBattleFrame(dt);
        return dt;
    }

    // A waiting or looping command: one frame, then the test.
    Outcome Hold(bool isLoop, bool holds) {
        // A failed wait leaves p_ alone, so the next PlayBattleSequence call executes the same
        // command again; a failed loop replays everything from the mark.
        if (holds)
            ++p_;
        else if (isLoop)
            p_ = LoopMark;
        return Outcome::FrameDrawn;
    }

    static void Trail(const SceneObject& model, int duration) {
        SpawnEffectSprite(model.x, model.y, model.z, kTrailSprite, duration, 1);
    }

    // True on the frame an event starts, not while it lasts. The low byte of eventHistory holds
    // the newest flags, the next byte those of the frame before: in 0x0105 event 3 (bit value 4)
    // has just risen, while event 1 was already set and does not count. A loopCount above 2 also
    // holds, which ends the wait when the motion never raises the event.
    static bool AnimEventHolds(const SceneObject& m, int32_t event) {
        bool rose = false;
        if (event >= 1 && event <= 8) {
            const uint32_t bit = 1u << (event - 1);
            const uint32_t now = uint32_t(m.eventHistory) & 0xFF, before = (uint32_t(m.eventHistory) >> 8) & 0xFF;
            rose = (now & bit) && !(before & bit);
        }
        return rose || m.loopCount > 2;
    }

    static uint32_t LastDelta() { return Hooks.lastDelta ? Hooks.lastDelta() : GetFrameDelta(); }

    // Runs the whole flash inside one command, looping until the level leaves its range. If Flash
    // is already active, its stored colours, level and speed are used and the command's are
    // ignored.
    void RunFlash(const SequenceCommand& c) {
        if (!Flash.active) {
            Flash.red = c.kind & kFlashRed ? 255 : 0;
            Flash.green = c.kind & kFlashGreen ? 255 : 0;
            Flash.blue = c.kind & kFlashBlue ? 255 : 0;
            Flash.direction = c.kind & kFlashFalling ? -1 : 1;
            Flash.level = c.kind & kFlashFromFull ? 255 : 0;
            Flash.speed = std::max(c.index, 1);
            Flash.active = 1;
        }
        // The level is scaled by the speed value, so a larger one makes a rising flash last
        // longer. For speed 2 the top is 510: with a delta of 100 the level goes 100, 200 up to
        // 500, then is cut to 510 on the sixth pass, and the fade argument falls from 206 to 1.
        const int64_t top = int64_t(255) * Flash.speed;
        while (Flash.direction != 0) {
            // A frame that took no time still moves the flash on by one world step, so it ends.
            uint32_t delta = LastDelta();
            if (delta == 0) delta = kWorldStep;
            int64_t level = int64_t(Flash.level) + int64_t(delta) * Flash.direction;
            if (level < 0) {
                level = 0;
                Flash.direction = 0;
            } else if (level > top) {
                level = top;
                Flash.direction = 0;
            }
            Flash.level = int32_t(level);
            if (BattleViewDisplay* view = GetBattleViewDisplay())
                view->SetFadeColour(Flash.red, Flash.green, Flash.blue, 256 - Flash.level / Flash.speed);
        }
        Flash.active = 0;
    }

    // Cases that break advance p_ and continue within the same call. Waits and loops leave p_ to
    // Hold, while SeqEnd and faults return with p_ still on the command, which is the number the
    // error message shows.
    Outcome Execute(const SequenceCommand& c) {
        switch (c.opcode) {
        case SeqEnd:
            BattleState = kBattleStateApply;
            LoopMark = 0;
            ElementTintMask = -1;
            return Outcome::Ended;
        case SeqNop: break;
        case SeqShow: {
            if (!IsShowKind(c.kind)) return Outcome::Fault;
            SceneObject* o = BattleObject(c.kind, c.index);
            if (!o) return Outcome::Fault;
            o->visible = c.a1;
            // Restarted so that later waits count passes from this command and not from an earlier
            // motion.
            if (IsModelKind(c.kind)) {
                o->animTime = 0;
                o->loopCount = 0;
            }
            break;
        }
        case SeqSetModel: {
            SceneObject* o = BattleObject(c.kind, c.index);
            if (!o) return Outcome::Fault;
            switch (c.kind) {
            case kKindPartyModel: ReloadMemberModel(c.index, kKeepModel, c.a1); break;
            case kKindEnemyModel: ReloadEnemyModel(c.index, kKeepModel, c.a1); break;
            case 3:
            case 13: SetLabelTexture(*o, c.a1); break;
            case kKindEffectModel: ReloadEffectModel(c.index, c.a1); break;
            default: return Outcome::Fault;
            }
            break;
        }
        case SeqWalkTo:
        case SeqSlideTo:
        case SeqWalkToAtSpeed:
        case SeqSlideToAtSpeed: {
            auto b = BattlerAt(c);
            auto at = PositionOperand(c);
            if (!b || !at) return Outcome::Fault;
            Target(*b->placement, *at);
            // Indexed by the distance from SeqWalkTo, so the four opcodes must stay consecutive
            // and in this order: SeqWalkToAtSpeed is 6 - 4 = 2, kMoveAtSpeed. The walking states
            // turn the battler toward its target, the sliding ones leave its facing alone.
            static constexpr int32_t kStates[] = {kMoveToTarget, kMoveKeepFacing, kMoveAtSpeed, kMoveAtSpeedKeepFacing};
            if (c.opcode == SeqWalkToAtSpeed || c.opcode == SeqSlideToAtSpeed) b->battler->speed = c.a4;
            b->battler->moveState = kStates[c.opcode - SeqWalkTo];
            break;
        }
        case SeqPlaceAt: {
            auto b = BattlerAt(c);
            auto at = PositionOperand(c);
            if (!b || !at) return Outcome::Fault;
            BattlerPlacement& p = *b->placement;
            Target(p, *at);
            // The spot becomes the new home too, so a later SeqReturnHome leads back here. With
            // kMoveArrived set, an arrival wait that follows holds after one frame.
            p.homeX = p.targetX;
            p.homeY = p.targetY;
            p.homeZ = p.targetZ;
            b->model->x = int32_t(p.homeX) << 16;
            b->model->y = int32_t(p.homeY) << 16;
            b->model->z = int32_t(p.homeZ) << 16;
            b->battler->moveState = kMoveArrived;
            break;
        }
        case SeqTurnTo: {
            auto b = BattlerAt(c);
            if (!b) return Outcome::Fault;
            // The move state becomes kMoveArrived once the yaw matches, so SeqWaitArrived serves
            // for turns as well.
            b->placement->targetFacing = uint8_t(c.a1);
            b->battler->moveState = kMoveTurnToTarget;
            break;
        }
        case SeqSetFacing:
        case SeqAddFacing: {
            SceneObject* o = FindSceneObject(c.kind, c.index);
            if (!o) return Outcome::Fault;
            // Only the model's yaw changes. A battler in kMoveHome is turned back toward its home
            // facing by the next world steps.
            o->yaw = uint16_t(c.opcode == SeqSetFacing ? (c.a1 & 255) : o->yaw + (c.a1 & 255));
            break;
        }
        case SeqReturnHome: {
            auto b = BattlerAt(c);
            if (!b) return Outcome::Fault;
            b->battler->moveState = kMoveReturn;
            break;
        }
        case SeqWaitAnimEvent:
        case SeqLoopAnimEvent: {
            SceneObject* o = FindSceneObject(c.kind, c.index);
            if (!o) return Outcome::Fault;
            // Drawn before the test, because the frame is what adds the newest flags to the event
            // history.
            Frame();
            return Hold(c.opcode == SeqLoopAnimEvent, AnimEventHolds(*o, c.a1));
        }
        case SeqWaitArrived:
        case SeqWaitArrived2:
        case SeqLoopArrived:
        case SeqLoopArrived2:
        case SeqWaitHome:
        case SeqLoopHome: {
            auto b = BattlerAt(c);
            if (!b) return Outcome::Fault;
            const bool home = c.opcode == SeqWaitHome || c.opcode == SeqLoopHome;
            // A held command runs again on each call, so a nonzero a1 requests one sprite per
            // frame waited.
            if (c.a1 != 0) Trail(*b->model, home ? 2 : 3);
            Frame();
            const bool loop = c.opcode == SeqLoopArrived || c.opcode == SeqLoopArrived2 || c.opcode == SeqLoopHome;
            return Hold(loop, b->battler->moveState == (home ? kMoveHome : kMoveArrived));
        }
        case SeqWaitFrame:
        case SeqLoopFrame: {
            SceneObject* o = FindSceneObject(c.kind, c.index);
            if (!o) return Outcome::Fault;
            Frame();
            // AnimateModel raises loopCount when the clock leaves loopStart and again when it
            // reaches loopEnd. So for a freshly shown model a1 = 0 holds once loopStart is passed,
            // and a1 = 1 at the end of the first pass.
            return Hold(c.opcode == SeqLoopFrame, o->loopCount >= (c.a1 & 0xFFFF) + 1);
        }
        case SeqRegFromAttach: {
            SceneObject* o = FindSceneObject(c.kind, c.index);
            PositionRegister* r = Register(c.a2);
            if (!o || !r || c.a1 < 0 || c.a1 > 7) return Outcome::Fault;
            GetAttachPointPosition(*o, c.a1, r->x, r->y, r->z);
            break;
        }
        case SeqRegSet: {
            PositionRegister* r = Register(c.a1);
            if (!r) return Outcome::Fault;
            *r = {c.a2, c.a3, c.a4};
            break;
        }
        case SeqRegJitter: {
            PositionRegister* r = Register(c.a1);
            if (!r) return Outcome::Fault;
            auto jitter = [](int32_t& axis, int32_t amplitude) {
                const int64_t a = amplitude & 0x7FFFFFFF;
                if (a == 0) return;
                // For a non-negative draw this is a whole number from -a to a - 1. With a = 3,
                // Rand() % 60 / 10 is 0..5 and the result -3..2. An amplitude of 0 returned
                // earlier, as the modulo would divide by zero.
                const int64_t n = int64_t(platform::Rand()) % (20 * a) / 10 - a;
                axis = int32_t(uint32_t(axis) + uint32_t(n * 65536));
            };
            jitter(r->x, c.a2);
            jitter(r->y, c.a3);
            jitter(r->z, c.a4);
            break;
        }
        case SeqRegDiv: {
            PositionRegister* r = Register(c.a1);
            if (!r) return Outcome::Fault;
            // A zero divisor puts the register at the origin. Otherwise 10.0 / 2.0 is 655360 *
            // 65536 / 131072 = 327680, or 5.0.
            if (c.a2 == 0) {
                *r = {};
            } else {
                for (int32_t* axis : {&r->x, &r->y, &r->z}) *axis = Saturate(int64_t(*axis) * 65536 / c.a2);
            }
            break;
        }
        case SeqRegMul: {
            PositionRegister* r = Register(c.a1);
            if (!r) return Outcome::Fault;
            for (int32_t* axis : {&r->x, &r->y, &r->z}) *axis = int32_t((int64_t(*axis) * c.a2) >> 16);
            break;
        }
        case SeqRegAdd:
        case SeqRegAdd2: {
            PositionRegister* r = Register(c.a1);
            PositionRegister* s = Register(c.a2);
            if (!r || !s) return Outcome::Fault;
            r->x = WrapAdd(r->x, s->x);
            r->y = WrapAdd(r->y, s->y);
            r->z = WrapAdd(r->z, s->z);
            break;
        }
        case SeqSpawnSprite: {
            auto at = PositionOperand(c);
            if (!at) return Outcome::Fault;
            SpawnEffectSprite(at->x, at->y, at->z, c.index, c.a4, c.a5);
            break;
        }
        case SeqSound:
            if (Hooks.sound)
                Hooks.sound(c.kind);
            else
                SoundPlay(c.kind);
            break;
        case SeqWait: {
            const uint32_t dt = Frame();
            WaitAccumulator += dt;
            // Even a1 = 0 draws one frame. With a1 = 100 and frames of 40 the sum goes 40, 80,
            // 120, so the third frame ends the wait and the surplus 20 is dropped, not carried
            // into the next SeqWait.
            const bool done = WaitAccumulator >= uint32_t(c.a1);
            if (done) WaitAccumulator = 0;
            return Hold(false, done);
        }
        case SeqFlash: RunFlash(c); break;
        case SeqCameraTarget:
            // In other camera modes the command is skipped and the saved default stays as it was.
            // In auto mode the focal length is not touched.
            if (CameraMode == kCameraAuto) {
                BattleCamera& t = BattleCameraTarget;
                t.x = c.a1;
                t.y = c.a2;
                t.z = c.a3;
                t.yaw = c.a4;
                t.pitch = c.a5;
                t.distance = c.a6;
                BattleCameraDefault = t;
            }
            break;
        case SeqCameraCut:
            if (CameraMode == kCameraAuto) BattleCameraCurrent = BattleCameraTarget;
            break;
        case SeqLoopMark: LoopMark = p_ + 1; break;
        case SeqSetEffect: SpecialEffect = c.kind; break;
        default: return Outcome::Fault;
        }
        ++p_;
        return Outcome::Next;
    }

    int32_t p_;
};

}  // namespace

int AppendSequenceCommand(int position, int32_t opcode, int32_t kind, int32_t index, int32_t a1, int32_t a2,
                          int32_t a3, int32_t a4, int32_t a5, int32_t a6) {
    if (position < 0) position = SequenceCount;
    if (position < 0 || position >= kSequenceLength) return -1;
    BattleSequence[std::size_t(position)] = SequenceCommand{opcode, kind, index, a1, a2, a3, a4, a5, a6};
    SequenceCount = position + 1;
    return position;
}

void ClearBattleSequence() {
    // Because unused slots read as SeqEnd, a list written without an end still stops after its
    // last command. LoopMark and the registers keep their values.
    BattleSequence.fill(SequenceCommand{});
    SequenceCount = 0;
}

void PlayBattleSequence() {
    Player player(CurrentAction.sequencePosition);
    const bool ok = player.Run();
    CurrentAction.sequencePosition = player.Position();
    if (ok) return;
    char text[40];
    std::snprintf(text, sizeof text, "Sequence Error in %d", static_cast<int>(player.Position()));
    platform::MessageBox(nullptr, text);
    platform::Abort();
}

SequencePlayerHooks SetSequencePlayerHooks(SequencePlayerHooks hooks) {
    SequencePlayerHooks old = Hooks;
    Hooks = hooks;
    return old;
}

}  // namespace qv
