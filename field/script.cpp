/*
 * Runs scenario byte code one node per call, with a single program counter shared by the whole
 * program. ScriptStep with a pointer only places that counter; later calls with null run the node
 * under it, or poll a motion wait while one is pending. An assignment resolves its operands to
 * live variables, computes and writes back; a branch evaluates an expression tree; a command
 * unpacks its arguments by the command table and calls the handler. When a script ends or the map
 * changes, FinishScript returns camera, walkers and party window to normal play.
 */
#include "field/script.h"

#include <cstring>
#include <limits>

#include "engine/scene.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script_commands.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/byte_reader.h"
#include "platform/rand.h"

namespace qv {

int32_t ScriptRunning = 0;

namespace {

// Where the one program counter points: a code block and an offset in it.
struct ProgramCounter {
    std::span<const uint8_t> block;
    size_t offset = 0;
    // -1 marks code that cannot be resumed from a save. Scripts in ObjectInitCode run with this
    // value, so PositionOf reports no position for them.
    int bank = -1;
    bool active = false;
};

// The one motion being waited for. Arming another replaces it, and the walker must stay valid
// while armed because polls dereference it.
struct MotionWait {
    ActorRecord* walker = nullptr;
    SceneObject* instance = nullptr;
    // 0 waits for the walker's moveRequest to clear, 1 to 0xFFFF for the loop count to pass that
    // number, and larger values for an animation event named by the high half.
    uint32_t condition = 0;
    // Clock units left before the wait gives up.
    uint32_t budget = 0;
    bool armed = false;
};

ProgramCounter gPc;
// Where the next step would continue, set at the end of a step.
ScriptResumePosition gResume;
// The node being run, recorded before it executes, so a handler that asks gets its own node and
// not the following one.
ScriptResumePosition gExecuting;
// Set when a script starts and cleared after its first node, whatever kind that is.
bool gFirstNode = false;
bool gScriptWaitArmed = false;  // the interpreter's motion-wait flag
MotionWait gWait;
int32_t gConstantScratch = 0;

// Little-endian, without a bounds check: callers first make sure that both bytes lie in the block.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// Finds which code block holds the pointer. The span covers the block's full capacity, not the
// loaded length, so later bounds checks are against 65536 bytes. On failure pc is left untouched.
bool LocateBlock(const uint8_t* p, ProgramCounter& pc) {
    struct Known {
        const CodeBlock& block;
        int bank;
    } known[] = {{EventCode, 0}, {ObjectCheckCode, 1}, {ObjectInitCode, -1}};
    for (const auto& k : known) {
        const uint8_t* begin = k.block.data();
        if (p >= begin && p < begin + k.block.size()) {
            pc.block = std::span<const uint8_t>(k.block.data(), k.block.size());
            pc.offset = size_t(p - begin);
            pc.bank = k.bank;
            pc.active = true;
            return true;
        }
    }
    return false;
}

// Gives bank -1 for an inactive counter, for init code and for an offset past the block.
ScriptResumePosition PositionOf(const ProgramCounter& pc) {
    if (!pc.active || pc.bank < 0 || pc.offset >= pc.block.size()) return {-1, 0};
    return {pc.bank, int32_t(pc.offset)};
}

// Truncates to the destination width.
uint32_t Truncate(uint32_t v, int width) {
    if (width == 1) return v & 0xFFu;
    if (width == 2) return v & 0xFFFFu;
    return v;
}

// Null when the first party slot is empty, so callers must test it.
ActorRecord* LeaderActor() {
    int id = PartyMember(0);
    return id >= 0 ? &PartyActors[size_t(id)] : nullptr;
}

// Copies game state into flag bytes, where byte code can read it as ordinary flags. This happens
// on every step, so a script's own writes to these flags last only until the next one, and the
// random byte changes from node to node.
void SetRefreshFlags() {
    FlagArray[kFlagLastChoice] = uint8_t(LastChoice);
    FlagArray[kFlagRandomByte] = uint8_t(platform::Rand() & 0xFF);
    FlagArray[kFlagPartySize] = uint8_t(PartyCount);
    // An empty first slot reads as 0, the same as a leader with id 0.
    FlagArray[kFlagLeaderId] = uint8_t(PartyMember(0) < 0 ? 0 : PartyMember(0));
    ScriptRunning = 1;
}

template <typename F>
void ForEachFieldWalker(F&& f) {
    // The counts are clamped to the table sizes. Party actors are visited whether or not they are
    // in the party now.
    for (int i = 0; i < ObjectCount && i < kMaxObjects; ++i) f(Objects[size_t(i)]);
    for (int i = 0; i < TalkerCount && i < kMaxTalkers; ++i) f(Talkers[size_t(i)]);
    for (auto& a : PartyActors) f(a);
}

// Hands control back to normal play. It runs for an ended script and for a map change but not for
// a battle, after which the same script goes on.
void FinishScript() {
    gScriptWaitArmed = false;
    gWait.armed = false;
    if (ActorRecord* leader = LeaderActor(); leader && leader->object)
        SetCameraPoint(leader->object->x, leader->object->y, leader->object->z);
    CameraJumpFlag = 0;
    LeaderCameraFlag = 1;
    // Drops movement the script left unfinished, so that no walker keeps following it afterwards.
    ForEachFieldWalker([](ActorRecord& a) {
        a.moveRequest = 0;
        a.glide = 0;
    });
    ClearHold();
    // Hides all party actors first; the leader alone is shown again below.
    for (auto& a : PartyActors) {
        a.hidden = 1;
        a.speedClass = 0;
    }
    if (ActorRecord* leader = LeaderActor()) leader->hidden = 0;
    ShowSpeakerMarker(nullptr);
    if (gMainFrame) gMainFrame->SetPartyWindowEnabled(true);
    // Character changes made while this flag was set did not refresh the party display, so one
    // refresh here covers them all.
    if (FlagArray[kFlagPartyRefreshPending]) {
        FlagArray[kFlagPartyRefreshPending] = 0;
        if (gMainFrame) gMainFrame->RefreshParty();
    }
    // From here a null step returns kScriptEnded until a new script is started.
    gPc.active = false;
}

}  // namespace

// The node is a kind byte, the command code, a two-byte next offset and then the arguments, packed
// in the order of the row's letters. For "np" the bytes 05 00 01 02 03 give 5 and 0x010203.
int ExecScriptCommand(std::span<const uint8_t> b, size_t at, int* handlerResult) {
    *handlerResult = 0;
    if (at + 4 > b.size()) return -1;
    int code = b[at + 1];
    const ScriptCommandEntry* row = FindScriptCommand(code);
    // An unknown code reports 1, which ScriptStep treats like any ordinary command: it moves on by
    // the node's next offset.
    if (!row) return 1;
    ScriptArgs args;
    size_t p = at + 4;
    for (int i = 0; i < 3; ++i) {
        char letter = row->letters[i];
        switch (letter) {
            case 'n':
            case 'o':
            case 's':
                if (p + 2 > b.size()) return -1;
                args.value[size_t(i)] = U16(b, p);
                p += 2;
                break;
            case 'p':
                if (p + 3 > b.size()) return -1;
                // Three bytes with the highest first, unlike the little-endian words above.
                args.value[size_t(i)] = (int32_t(b[p]) << 16) | (int32_t(b[p + 1]) << 8) | b[p + 2];
                p += 3;
                break;
            case 't': {
                const void* end = std::memchr(b.data() + p, 0, b.size() - p);
                if (!end) return -1;  // a text must end inside its block
                // The text is not copied: the handler gets a pointer into the code block, valid
                // only while that block keeps its contents.
                args.text[size_t(i)] = reinterpret_cast<const char*>(b.data() + p);
                p = size_t(static_cast<const uint8_t*>(end) - b.data()) + 1;
                break;
            }
            default: {
                // No argument here: the name's first four bytes, so the value is never 0.
                uint32_t v = 0;
                // The first character lands in the lowest byte, so "Mes" gives 0x0073654D.
                for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(row->name[k])) << (8 * k);
                args.value[size_t(i)] = int32_t(v);
                break;
            }
        }
    }
    *handlerResult = row->handler(args);
    return row->code;
}

namespace {

// Destinations of 1 or 2 bytes are computed unsigned and cut to their width: 250 + 10 in a byte
// gives 4, and 3 - 5 gives 254. Four-byte ones are signed and wrap. An unknown operator or a zero
// divisor clears *changed, which tells the caller not to write.
int32_t Arith(char op, int32_t d, int32_t s, int width, bool* changed) {
    *changed = true;
    if (width < 4) {
        uint32_t ud = Truncate(uint32_t(d), width), us = uint32_t(s);
        switch (op) {
            case '=':
                return int32_t(Truncate(us, width));
            case '+':
                return int32_t(Truncate(ud + us, width));
            case '-':
                return int32_t(Truncate(ud - us, width));
            case '*':
                return int32_t(Truncate(ud * us, width));
            case '/':
                if (Truncate(us, 4) == 0) break;
                // The divisor keeps all 32 bits: 200 / 256 in a byte is 0, not a division by zero.
                return int32_t(Truncate(ud / us, width));
            case '&':
                return int32_t(Truncate(ud & us, width));
            case '|':
                return int32_t(Truncate(ud | us, width));
            case '^':
                return int32_t(Truncate(ud ^ us, width));
            case '<':
                // Shifting a 32-bit value by 32 or more is undefined in C++, so the count is taken
                // modulo 32: 33 shifts by 1.
                return int32_t(Truncate(ud << (us & 31), width));
            case '>':
                return int32_t(Truncate(ud >> (us & 31), width));
            default:
                break;
        }
        *changed = false;
        return d;
    }
    uint32_t ud = uint32_t(d), us = uint32_t(s);
    switch (op) {
        case '=':
            return s;
        case '+':
            // Goes through unsigned because signed overflow is undefined, while unsigned
            // arithmetic wraps.
            return int32_t(ud + us);
        case '-':
            return int32_t(ud - us);
        case '*':
            // The 64-bit product cannot overflow; its low 32 bits are kept.
            return int32_t(uint32_t(int64_t(d) * int64_t(s)));
        case '/':
            // Division by zero leaves the destination as it was; INT32_MIN / -1 wraps.
            if (s == 0) break;
            if (s == -1) return int32_t(0u - ud);
            return d / s;
        case '&':
            return int32_t(ud & us);
        case '|':
            return int32_t(ud | us);
        case '^':
            return int32_t(ud ^ us);
        case '<':
            return int32_t(ud << (us & 31));
        case '>':
            return d >> (s & 31);  // arithmetic on the platforms we build for
        default:
            break;
    }
    *changed = false;
    return d;
}

// Shared subtrees could make a small tree cost exponential time; the budget bounds the work.
int32_t EvalNode(std::span<const uint8_t> code, size_t offset, int depth, int& budget) {
    // The budget is shared by the whole tree and each visit costs one. A node beyond the depth
    // limit reads as 0, and its parents still compute with that.
    if (depth > kMaxExprDepth || offset >= code.size() || --budget < 0) return 0;
    uint8_t op = code[offset];
    // A leaf is '#' followed by a five-byte operand.
    if (op == '#') {
        if (offset + 1 + kOperandSize > code.size()) return 0;
        auto op5 = code.subspan(offset + 1).first<kOperandSize>();
        int width = 0;
        return GetScriptOperand(DecodeScriptOperand(op5), &width).Read();
    }
    if (offset + 5 > code.size()) return 0;
    // Child offsets count from this node's own first byte and are unsigned, so a child never lies
    // before its parent.
    size_t l = offset + U16(code, offset + 1);
    size_t r = offset + U16(code, offset + 3);
    // Both children are evaluated even for '&' and '|': there is no short circuit, and both use up
    // budget.
    int32_t a = EvalNode(code, l, depth + 1, budget);
    int32_t b = EvalNode(code, r, depth + 1, budget);
    // Without this test a spent budget could still yield true, for example through '=' on two
    // zeros. Every enclosing node repeats it, so the whole tree gives 0.
    if (budget < 0) return 0;
    switch (op) {
        case '!':
            return a != b;
        case '&':
            return a != 0 && b != 0;
        // The operators are single bytes, so '(' stands for <= and ')' for >=. Comparisons are
        // signed, but narrow values arrive zero-extended: a byte of 255 equals 255, not -1.
        case '(':
            return a <= b;
        case ')':
            return a >= b;
        case '<':
            return a < b;
        case '=':
            return a == b;
        case '>':
            return a > b;
        case '|':
            return a != 0 || b != 0;
        default:
            return 0;
    }
}

}  // namespace

ScriptOperand DecodeScriptOperand(std::span<const uint8_t, kOperandSize> b) {
    return {b[0], uint16_t(b[1] | (b[2] << 8)), uint16_t(b[3] | (b[4] << 8))};
}

// GetScriptOperand sets at most one of the pointers; with none set the operand is a constant.
int32_t ScriptVar::Read() const {
    if (byte_) return *byte_;
    if (word_) return *word_;
    if (character_) {
        uint32_t v = ReadCharacterField(*character_, offset_, width_);
        return width_ == 4 ? int32_t(v) : int32_t(v & 0xFFFF);
    }
    return constant_;
}

// The value is cut to the variable's width: 300 written to a byte stores 44.
void ScriptVar::Write(uint32_t value) const {
    if (byte_) {
        *byte_ = uint8_t(value);
    } else if (word_) {
        *word_ = int32_t(value);
    } else if (character_) {
        WriteCharacterField(*character_, offset_, width_, Truncate(value, width_));
    } else {
        gConstantScratch = int32_t(value);  // writing a constant goes nowhere
    }
}

// Codes 0x00 to 0x09 are mapped one by one, and 0x04 and 0x05 are not in offset order. Above them
// the high digit picks a base and the low digit a two-byte slot: 0x23 gives 56 + 6 = 62. Groups
// can overlap, as 0x1C and 0x20 both give 56. The width in the high half keeps a mapped offset 0
// distinct from the 0 for unmapped codes.
int32_t MapCharacterField(int code) {
    auto pack = [](int width, int offset) { return (width << 16) | offset; };
    int k = code & 15;
    switch (code) {
        case 0x00:
            return pack(2, 0);
        case 0x01:
            return pack(2, 2);
        case 0x02:
            return pack(2, 4);
        case 0x03:
            return pack(2, 6);
        case 0x04:
            return pack(2, 10);
        case 0x05:
            return pack(2, 8);
        case 0x06:
            return pack(2, 12);
        case 0x07:
            return pack(2, 14);
        case 0x08:
            return pack(4, 16);
        case 0x09:
            return pack(4, 24);
        default:
            break;
    }
    int offset = -1;
    switch (code >> 4) {
        case 1:
            offset = 32 + 2 * k;
            break;
        case 2:
            offset = 56 + 2 * k;
            break;
        case 4:
            offset = 78 + 2 * k;
            break;
        case 5:
            offset = 88 + 2 * k;
            break;
        case 6:
            offset = 104 + 2 * k;
            break;
        default:
            return 0;
    }
    // Codes that would reach past the 128-byte record stay unmapped.
    if (offset + 2 > int(kCharacterRecordSize)) return 0;
    return pack(2, offset);
}

// Returns a view onto the live tables, not a copy. An index or field code outside them leaves all
// pointers null, so it reads as 0 with width 4.
ScriptVar GetScriptOperand(const ScriptOperand& op, int* width) {
    ScriptVar v;
    v.type_ = op.type;
    v.width_ = 4;
    switch (op.type) {
        case kOperandFlag:
        case kOperandItem:
            if (op.a < kVariableTableSize) {
                v.byte_ = op.type == kOperandFlag ? &FlagArray[op.a] : &InventoryCounts[op.a];
                v.width_ = 1;
            }
            break;
        case kOperandCharacter:
            if (int32_t m = MapCharacterField(op.b); m != 0 && op.a < kCharacterCount) {
                v.character_ = &CharacterRoster[op.a];
                v.width_ = m >> 16;
                v.offset_ = m & 0xFFFF;
            }
            break;
        case kOperandGold:
            v.word_ = &Gold;
            break;
        case kOperandConstant:
            // A is the high half: A 1 and B 2 make 65538, and two halves of 0xFFFF make -1.
            v.constant_ = int32_t((uint32_t(op.a) << 16) | op.b);
            break;
        default:
            break;
    }
    if (width) *width = v.width_;
    return v;
}

int32_t EvalScriptExpr(std::span<const uint8_t> code, size_t offset) {
    int budget = kMaxExprNodes;
    return EvalNode(code, offset, 0, budget);
}

// Byte 1 is the operator, bytes 2 to 6 the destination and 7 to 11 the source. The destination's
// width decides the arithmetic. The display refresh follows the write so that it shows the new
// value, and it runs even when nothing was written.
int ExecScriptAssign(std::span<const uint8_t, kAssignNodeSize> node) {
    char op = char(node[1]);
    ScriptOperand dst = DecodeScriptOperand(node.subspan<2, kOperandSize>());
    ScriptOperand src = DecodeScriptOperand(node.subspan<7, kOperandSize>());
    int width = 0;
    ScriptVar d = GetScriptOperand(dst, &width);
    int32_t s = GetScriptOperand(src, nullptr).Read();
    bool changed = false;
    int32_t result = Arith(op, d.Read(), s, width, &changed);
    if (changed) d.Write(uint32_t(result));
    switch (dst.type) {
        case kOperandFlag:
            if (dst.a == kFlagPartyRefreshPending && gMainFrame) gMainFrame->RefreshParty();
            break;
        case kOperandItem:
            if (gMainFrame) gMainFrame->RefreshItemList();
            break;
        case kOperandCharacter:
            // While the pending flag is set, a script can change many character fields without a
            // refresh for each; FinishScript then does it once.
            if (!FlagArray[kFlagPartyRefreshPending] && gMainFrame) gMainFrame->RefreshParty();
            break;
        case kOperandGold:
            if (gMainFrame) gMainFrame->RefreshGold();
            break;
        default:
            break;
    }
    return dst.type;
}

// Starting runs no node: the first one runs on the next call with null.
int ScriptStep(const uint8_t* start) {
    SetRefreshFlags();
    if (start) {
        ProgramCounter pc;
        // A pointer outside the code blocks leaves a script already under way in place, since gPc
        // is replaced only after this check.
        if (!LocateBlock(start, pc)) {
            ScriptRunning = 0;
            return kScriptEnded;
        }
        if (gMainFrame) gMainFrame->EnablePartyWindow(false);
        gPc = pc;
        gFirstNode = true;
        gScriptWaitArmed = false;
        gWait.armed = false;
        for (auto& a : PartyActors) {
            a.speedClass = 0;
            a.glide = 0;
        }
        return kScriptContinues;
    }
    if (!gPc.active) {
        ScriptRunning = 0;
        return kScriptEnded;
    }

    int result = kScriptContinues;
    // A wait takes the place of a node. In the step where it finishes only the flag is cleared,
    // and the next node runs one call later.
    if (gScriptWaitArmed) {
        if (WaitForMotion(nullptr, nullptr, 0) == 0) gScriptWaitArmed = false;
    } else {
        auto b = gPc.block;
        size_t at = gPc.offset;
        gExecuting = PositionOf(gPc);
        // An offset past the block reads as kind 0, which the default case turns into the end of
        // the script.
        uint8_t kind = at < b.size() ? b[at] : 0;
        switch (kind) {
            case kNodeAssign:
                if (at + kAssignNodeSize > b.size()) {
                    result = kScriptEnded;
                    break;
                }
                // Only an assignment or a command in first place advances the world by these 30
                // units; a leading jump or branch uses up the flag without doing so.
                if (gFirstNode) AdvanceWorld(30);
                ExecScriptAssign(b.subspan(at).first<kAssignNodeSize>());
                gPc.offset = at + kAssignNodeSize;
                break;
            case kNodeJump: {
                if (at + 3 > b.size()) {
                    result = kScriptEnded;
                    break;
                }
                // Offsets are unsigned and relative to the node, so jumps go forward only; 0 means
                // the end of the script.
                uint16_t off = U16(b, at + 1);
                if (off == 0) result = kScriptEnded;
                gPc.offset = at + off;
                break;
            }
            case kNodeBranch: {
                if (at + 5 > b.size()) {
                    result = kScriptEnded;
                    break;
                }
                // The offset for true is at +1, the one for false at +3, and the expression starts
                // at +5. For a node at 100 with offsets 20 and 40, true continues at 120 and false
                // at 140.
                bool taken = EvalScriptExpr(b, at + 5) != 0;
                uint16_t off = U16(b, at + (taken ? 1 : 3));
                if (off == 0) result = kScriptEnded;
                gPc.offset = at + off;
                break;
            }
            case kNodeCommand: {
                if (at + 4 > b.size()) {
                    result = kScriptEnded;
                    break;
                }
                if (gFirstNode) AdvanceWorld(30);
                int began = 0;
                int code = ExecScriptCommand(b, at, &began);
                if (code < 0) {
                    result = kScriptEnded;
                    break;
                }
                // A plain fight always leaves for battle, the one-shot fight only when its handler
                // returned nonzero. The wait commands set just the flag that makes later steps
                // poll; the motion itself is held in gWait.
                if (code == kCommandFight || (code == kCommandFightOnce && began))
                    result = kScriptBattle;
                else if (code == kCommandChangeMap)
                    result = kScriptMapChanged;
                else if (code == kCommandMyWait || code == kCommandObjWait ||
                         code == kCommandTlkrWait)
                    gScriptWaitArmed = true;
                // A command handler may have started another script (a map change runs the new
                // map's init scripts); the node's own next offset applies only to this one.
                if (gPc.block.data() == b.data() && gPc.offset == at) {
                    // A next offset inside the node's own four bytes would run it again on
                    // every tick for ever: the script ends there instead.
                    uint16_t next = U16(b, at + 2);
                    if (next < 4 && result == kScriptContinues) result = kScriptEnded;
                    gPc.offset = at + next;
                }
                break;
            }
            default:
                result = kScriptEnded;
                break;
        }
        gFirstNode = false;
        // A jump or branch that leaves its block ends the script.
        if (result != kScriptEnded && gPc.offset >= gPc.block.size()) result = kScriptEnded;
    }

    // A battle skips this, so the counter stays active and the script continues with the next null
    // step.
    if (result == kScriptEnded || result == kScriptMapChanged) FinishScript();
    ScriptRunning = 0;
    // Taken after FinishScript, so a finished script reports bank -1.
    gResume = PositionOf(gPc);
    return result;
}

// For a command at 100 whose next offset is 12, this gives 112 after the step, while
// GetCurrentScriptPosition gives 100.
ScriptResumePosition GetScriptResumePosition() {
    return gResume;
}
ScriptResumePosition GetCurrentScriptPosition() {
    return gExecuting;
}
// Stays true through motion waits and battles.
bool IsScriptActive() {
    return gPc.active;
}

// Every call, including the arming one, spends a whole frame: it ticks the clock, moves the world
// and draws before testing the motion. Polling with nothing armed still draws that frame and
// returns 0.
int WaitForMotion(ActorRecord* walker, SceneObject* instance, uint32_t condition) {
    if (walker) {
        gWait = {walker, instance, condition, kMotionWaitBudget, true};
    }
    uint32_t d = TickFrameClock();
    AdvanceWorld(d);
    RenderFieldFrame(d);
    if (!gWait.armed) return 0;
    if (TickBudgetSpent()) {  // a test that drives many waits has run out of ticks
        gWait.armed = false;
        return 0;
    }

    bool done = false;
    const SceneObject* obj = gWait.instance;
    if (gWait.condition == 0) {
        done = gWait.walker->moveRequest == 0;
    } else if (!obj) {
        done = false;  // nothing to watch: only the budget ends the wait
    } else if (gWait.condition <= 0xFFFF) {
        // The count must exceed the condition: 2 is met when loopCount reaches 3.
        done = obj->loopCount > gWait.condition;
    } else {
        // The high half is the event bit plus one: 0x30000 watches bit 2. The low half is ignored.
        uint32_t bit = (gWait.condition >> 16) - 1;
        bool rising = false;
        if (bit < 8) {
            uint32_t now = uint32_t(obj->eventHistory) & 0xFF;
            uint32_t before = (uint32_t(obj->eventHistory) >> 8) & 0xFF;
            // The event counts only if its bit is set in the newest byte of the history and clear
            // in the byte before.
            rising = ((now >> bit) & 1) && !((before >> bit) & 1);
        }
        // Four loops end the wait even if the event never shows up.
        done = rising || obj->loopCount >= 4;
    }
    // Compared before subtracting because the budget is unsigned and would wrap to a huge value.
    if (d > gWait.budget)
        done = true;
    else
        gWait.budget -= d;
    if (done) {
        // Also stops a walker whose wait ran out of budget before it arrived.
        gWait.walker->moveRequest = 0;
        gWait.armed = false;
        return 0;
    }
    return 1;
}

// A null walker is ignored here, because WaitForMotion would take it as a poll.
void ArmScriptMotionWait(ActorRecord* walker, SceneObject* instance, uint32_t condition) {
    if (walker) WaitForMotion(walker, instance, condition);
}

void SetScriptMode(int) {}

// Clears only the interpreter's own state; unlike FinishScript it leaves walkers, camera and
// windows alone.
void ResetScriptState() {
    gPc = {};
    gResume = {};
    gExecuting = {};
    gFirstNode = false;
    gScriptWaitArmed = false;
    gWait = {};
    ScriptRunning = 0;
}

}  // namespace qv
