#pragma once
// The presentation of one battle action: a list of commands that a builder writes before the
// action starts and the sequence player shows frame by frame. The outcome is settled by the
// builder; the commands only move, turn, animate, flash and sound.
#include <array>
#include <cstdint>
#include <functional>

namespace qv {

// Nine int32 per command. Mostly (kind, index) name an object and a1..a6 are operands; a few
// opcodes use kind or index as plain operands (sound number, flash flags, speed, sprite number).
struct SequenceCommand {
    int32_t opcode = 0;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t a1 = 0;
    int32_t a2 = 0;
    int32_t a3 = 0;
    int32_t a4 = 0;
    int32_t a5 = 0;
    int32_t a6 = 0;
    friend bool operator==(const SequenceCommand&, const SequenceCommand&) = default;
};

inline constexpr int kSequenceLength = 4096;
extern std::array<SequenceCommand, kSequenceLength> BattleSequence;
extern int32_t SequenceCount;  // commands written

// Opcodes. W marks the commands that draw a frame and may hold the sequence.
inline constexpr int32_t SeqEnd = 0;
inline constexpr int32_t SeqNop = 1;
inline constexpr int32_t SeqShow = 2;           // object; a1 visible
inline constexpr int32_t SeqSetModel = 3;       // object; a1 variant / sprite entry / effect model
inline constexpr int32_t SeqWalkTo = 4;         // battler; position
inline constexpr int32_t SeqSlideTo = 5;        // battler; position
inline constexpr int32_t SeqWalkToAtSpeed = 6;  // battler; position; a4 speed
inline constexpr int32_t SeqSlideToAtSpeed = 7; // battler; position; a4 speed
inline constexpr int32_t SeqPlaceAt = 8;        // battler; position
inline constexpr int32_t SeqTurnTo = 9;         // battler; a1 facing
inline constexpr int32_t SeqSetFacing = 10;     // model; a1
inline constexpr int32_t SeqAddFacing = 11;     // model; a1
inline constexpr int32_t SeqReturnHome = 12;    // battler
inline constexpr int32_t SeqWaitAnimEvent = 13; // W model; a1 event 1..8
inline constexpr int32_t SeqWaitArrived = 14;   // W battler; a1 trail
inline constexpr int32_t SeqWaitArrived2 = 15;  // W as 14
inline constexpr int32_t SeqWaitFrame = 16;     // W model; a1 loops
inline constexpr int32_t SeqWaitHome = 17;      // W battler; a1 trail
inline constexpr int32_t SeqRegFromAttach = 18; // model; a1 slot; a2 register
inline constexpr int32_t SeqRegSet = 19;        // a1 register; a2, a3, a4
inline constexpr int32_t SeqRegJitter = 20;     // a1 register; a2, a3, a4 whole-unit amplitudes
inline constexpr int32_t SeqRegDiv = 21;        // a1 register; a2 divisor (16.16)
inline constexpr int32_t SeqRegMul = 22;        // a1 register; a2 factor (16.16)
inline constexpr int32_t SeqRegAdd = 23;        // a1 += a2 (registers)
inline constexpr int32_t SeqRegAdd2 = 24;       // as 23
inline constexpr int32_t SeqSpawnSprite = 25;   // index sprite; position; a4 frame duration, a5 mode
inline constexpr int32_t SeqSound = 26;         // kind sound number
inline constexpr int32_t SeqWait = 27;          // W a1 time units
inline constexpr int32_t SeqFlash = 28;         // kind flags; index speed
inline constexpr int32_t SeqCameraTarget = 29;  // a1..a6 x, y, z, yaw, pitch, distance
inline constexpr int32_t SeqCameraCut = 30;
inline constexpr int32_t SeqLoopMark = 31;
inline constexpr int32_t SeqLoopAnimEvent = 32; // W as 13
inline constexpr int32_t SeqLoopArrived = 33;   // W as 14
inline constexpr int32_t SeqLoopArrived2 = 34;  // W as 33
inline constexpr int32_t SeqLoopFrame = 35;     // W as 16
inline constexpr int32_t SeqLoopHome = 36;      // W as 17
inline constexpr int32_t SeqSetEffect = 37;     // kind effect id
inline constexpr int32_t kSequenceOpcodes = 38;

// A position operand (a1, a2, a3) is three 16.16 values; a1 = kFromRegister instead means the
// position held in register a2.
inline constexpr int32_t kFromRegister = -1;

// SeqFlash flag bits (kind).
inline constexpr int32_t kFlashBlue = 0x01;
inline constexpr int32_t kFlashRed = 0x02;
inline constexpr int32_t kFlashGreen = 0x04;
inline constexpr int32_t kFlashFalling = 0x08;
inline constexpr int32_t kFlashFromFull = 0x10;

// Eight scratch positions for points computed while playing (16.16 world units).
struct PositionRegister {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const PositionRegister&, const PositionRegister&) = default;
};
inline constexpr int kPositionRegisters = 8;
extern std::array<PositionRegister, kPositionRegisters> PositionRegisters;

// Writes the command at position, or at SequenceCount when position is negative, and sets
// SequenceCount to that position + 1 (so writing lower shortens the list). Returns the position
// written, or -1 and changes nothing when it would lie past the list's end.
int AppendSequenceCommand(int position, int32_t opcode, int32_t kind = 0, int32_t index = 0, int32_t a1 = 0,
                          int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0, int32_t a5 = 0, int32_t a6 = 0);
// Empties the list: every command zeroed (a SeqEnd), the count 0.
void ClearBattleSequence();

// Player state.
extern int32_t LoopMark;
extern uint32_t WaitAccumulator;
struct FlashState {
    int32_t active = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t direction = 0;
    int32_t level = 0;
    int32_t speed = 1;
};
extern FlashState Flash;

// Plays from the current action's sequence position up to the next waiting or looping command
// (one frame drawn) or to SeqEnd, then stores the position back. A malformed command shows
// "Sequence Error in %d" and ends the program.
void PlayBattleSequence();

// What the player calls for a frame, the clock and sounds; tests put fakes here. Empty members
// use the game's own (TickFrameClock, UpdateBattleFrame, GetFrameDelta, SoundPlay).
struct SequencePlayerHooks {
    std::function<uint32_t()> tick;
    std::function<void(uint32_t)> frame;
    std::function<uint32_t()> lastDelta;
    std::function<void(int)> sound;
};
// Returns the hooks that were in place.
SequencePlayerHooks SetSequencePlayerHooks(SequencePlayerHooks hooks);

}  // namespace qv
