/*
 * Checks the script interpreter by assembling byte code by hand, copying it into a global code
 * block and stepping it until it ends. Code writes nodes one after another and Run starts them:
 * one ScriptStep call with a pointer sets the position, and calls with nullptr then move it
 * forward. Results are read back from the global flags, gold, roster and the recorded frame calls.
 * SetUp has to reset those globals first, since they outlive a single test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/script_commands.h"
#include "field/variables.h"
#include "platform/byte_writer.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// Hand-assembled byte code, laid out node by node.
struct Code : platform::ByteWriterOf<Code> {
    size_t Here() const { return Size(); }
    // An operand takes five bytes: the type, then two 16-bit words. Offsets written by hand in the
    // tests below count on this size.
    void Operand(int type, int a, int bb) {
        U8(type);
        U16(a);
        U16(bb);
    }
    // The node is 12 bytes, two for kind and operator and five for each operand. Both lists must
    // hold three values, since they are indexed directly.
    void Assign(char op, std::initializer_list<int> dst, std::initializer_list<int> src) {
        U8(kNodeAssign);
        U8(op);
        auto d = dst.begin(), s = src.begin();
        Operand(d[0], d[1], d[2]);
        Operand(s[0], s[1], s[2]);
    }
    void Jump(int rel) {
        U8(kNodeJump);
        U16(rel);
    }
    // A command node whose next offset points just past its arguments.
    void Command(int code, std::initializer_list<uint8_t> args) {
        size_t at = Here();
        U8(kNodeCommand);
        U8(code);
        U16(0);
        for (auto a : args) U8(a);
        // The offset counts from the kind byte and so includes the four header bytes: two argument
        // bytes give 6, none gives 4. It is patched in afterwards because the length is known only
        // once the arguments are written.
        int next = int(Here() - at);
        PatchU16(at + 2, uint16_t(next));
    }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScriptState();
        ClearScriptVariables();
        // Run copies in just the bytes of its own code, so without this fill the tail of a longer
        // earlier script would follow a shorter one.
        EventCode.fill(0);
        ObjectCheckCode.fill(0);
        ObjectInitCode.fill(0);
        CharacterRoster = {};
        PartyActors = {};
        PartyIds = {0, 1, 2, 0, 0, 0};
        PartyCount = 3;
        Gold = 0;
    }

    // Copies the code into the event block and runs it to its end; returns the steps taken.
    int Run(const Code& c, int maxSteps = 1000) {
        std::memcpy(EventCode.data(), c.Data().data(), c.Data().size());
        EXPECT_EQ(ScriptStep(EventCode.data()), kScriptContinues);
        // The bound keeps a script that never ends from hanging the test. The call that reports
        // the end is not counted.
        int steps = 0;
        while (steps < maxSteps && ScriptStep(nullptr) == kScriptContinues) ++steps;
        return steps;
    }

    test::RecordingMainFrame frame;
};

// A flag is a byte, so 300 becomes 300 - 256 = 44 and 0 - 1 becomes 255. The level is 16 bits
// wide, so 3 + 0x10005 = 0x10008 is stored as 8. Gold is a signed 32-bit value: -7 / 2 drops the
// fraction to give -3 while -7 >> 1 rounds down to -4, and a shift by 33 counts as 33 & 31 = 1.
TEST_F(ScriptTest, AssignmentsWorkInTheDestinationWidth) {
    struct Case {
        const char* what;
        int dstType, dstA, dstB;
        int32_t start;
        char op;
        int32_t source;
        int32_t expect;
    } cases[] = {
        {"flag keeps the low byte", kOperandFlag, 5, 0, 0, '=', 300, 44},
        {"flag 0 - 1 wraps", kOperandFlag, 5, 0, 0, '-', 1, 255},
        {"flag shifts logically", kOperandFlag, 5, 0, 0x80, '>', 7, 1},
        {"gold -7 / 2", kOperandGold, 0, 0, -7, '/', 2, -3},
        {"gold -7 >> 1", kOperandGold, 0, 0, -7, '>', 1, -4},
        {"gold shift count masked", kOperandGold, 0, 0, 1, '<', 33, 2},
        {"gold divided by zero unchanged", kOperandGold, 0, 0, 99, '/', 0, 99},
        {"gold INT32_MIN / -1 wraps", kOperandGold, 0, 0, INT32_MIN, '/', -1, INT32_MIN},
        {"gold unknown operator", kOperandGold, 0, 0, 5, '%', 3, 5},
        {"item count xor", kOperandItem, 77, 0, 0x0F, '^', 0xFF, 0xF0},
        {"level word", kOperandCharacter, 1, 0x07, 3, '+', 0x10005, 8},
        {"experience dword", kOperandCharacter, 2, 0x08, 1000, '*', 3, 3000},
    };
    for (const auto& c : cases) {
        SetUp();
        // The ScriptVar refers to the live variable, not a copy: the write below gives the script
        // its start value, and the read after Run sees what the script stored.
        ScriptVar d =
            GetScriptOperand({uint8_t(c.dstType), uint16_t(c.dstA), uint16_t(c.dstB)}, nullptr);
        d.Write(uint32_t(c.start));
        Code code;
        // A constant is split over the operand's two words, high half first: 0x10005 goes in as 1
        // and 5.
        code.Assign(
            c.op, {c.dstType, c.dstA, c.dstB},
            {kOperandConstant, int(uint32_t(c.source) >> 16), int(uint32_t(c.source) & 0xFFFF)});
        // A jump by 0 ends the script.
        code.Jump(0);
        Run(code);
        EXPECT_EQ(d.Read(), c.expect) << c.what;
    }
}

// Flags end at 8191, so 8192 is the first number refused.
TEST_F(ScriptTest, OperandsOutsideTheTablesAreConstantZero) {
    struct Case {
        int type, a, b;
    } cases[] = {
        {kOperandFlag, 8192, 0},
        {kOperandItem, 65535, 0},
        {kOperandCharacter, 6, 0x03},
        {kOperandCharacter, 0, 0x0A},
        {kOperandCharacter, 0, 0x6C},
        {kOperandCharacter, 0, 0x70},
        {9, 1, 1},
    };
    for (const auto& c : cases) {
        int width = 0;
        ScriptVar v = GetScriptOperand({uint8_t(c.type), uint16_t(c.a), uint16_t(c.b)}, &width);
        // A refused operand still accepts a write, and the read after it must give 0, not 123.
        v.Write(123);
        EXPECT_EQ(v.Read(), 0) << c.type << " " << c.a << " " << c.b;
    }
    // The constant and the mapped fields next to the refused ones.
    EXPECT_EQ(GetScriptOperand({kOperandConstant, 1, 2}, nullptr).Read(), 0x10002);
    // The result packs two numbers, the upper one from bit 16 on: field 0x6B gives 2 and 126. It
    // is the last field before 0x6C, which is refused above, just as 0x09 comes before 0x0A.
    EXPECT_EQ(MapCharacterField(0x6B), (2 << 16) | 126);
    EXPECT_EQ(MapCharacterField(0x04), (2 << 16) | 10);
    EXPECT_EQ(MapCharacterField(0x09), (4 << 16) | 24);
}

// Flag 10 supplies 200 as the left side. Compared unsigned, -1 would be the largest value and the
// first two rows would swap their results. '|' of 200 and 0 gives 1, not 200, and '?' gives 0 even
// for equal sides.
TEST_F(ScriptTest, ExpressionsCompareSigned) {
    FlagArray[10] = 200;
    struct Case {
        char op;
        int32_t right;
        int32_t expect;
    } cases[] = {
        {'<', -1, 0},  {'>', -1, 1}, {'(', 200, 1}, {')', 201, 0}, {'=', 200, 1},
        {'!', 200, 0}, {'&', 0, 0},  {'|', 0, 1},   {'?', 200, 0},
    };
    for (const auto& c : cases) {
        Code e;
        e.U8(c.op);
        // Offsets count from the start of the node. It is 5 bytes long, so the left leaf sits at
        // 5; a leaf is '#' plus a 5-byte operand, so the right one sits at 11.
        e.U16(5);
        e.U16(11);
        e.U8('#');
        e.Operand(kOperandFlag, 10, 0);
        e.U8('#');
        e.Operand(kOperandConstant, int(uint32_t(c.right) >> 16), int(uint32_t(c.right) & 0xFFFF));
        EXPECT_EQ(EvalScriptExpr(e.Data(), 0), c.expect) << c.op << " " << c.right;
    }
}

TEST_F(ScriptTest, ExpressionsOutsideTheBlockOrTooDeepAreFalse) {
    Code e;
    e.U8('=');
    e.U16(1000);  // left operand past the end reads 0
    e.U16(5);
    e.U8('#');
    e.Operand(kOperandConstant, 0, 0);
    EXPECT_EQ(EvalScriptExpr(e.Data(), 0), 1);
    // With '<' the same operands give 0 < 0. The bad offset thus stands for the value 0 inside the
    // comparison and does not decide the whole expression by itself.
    e.Data()[0] = '<';
    EXPECT_EQ(EvalScriptExpr(e.Data(), 0), 0);
    // A chain of '|' nodes deeper than the bound, ending in a true leaf; both operands of every
    // node share one subtree, so an unbounded walk would never finish.
    Code deep;
    for (int i = 0; i < kMaxExprDepth + 4; ++i) {
        deep.U8('|');
        deep.U16(5);
        deep.U16(5);
    }
    deep.U8('#');
    deep.Operand(kOperandConstant, 0, 1);
    // The leaf holds 1, so a walk that reached it would give 1; the 0 comes from the depth limit.
    EXPECT_EQ(EvalScriptExpr(deep.Data(), 0), 0);
}

TEST_F(ScriptTest, BranchTakesItsOffsetAndZeroEndsTheScript) {
    FlagArray[1] = 1;
    Code c;
    // branch: true -> +0 (ends), false -> the assignment after the tree.
    c.U8(kNodeBranch);
    // The branch holds the offset for true, then the one for false, both counted from the node.
    // Its condition starts at 5 and is a single 6-byte leaf, so 5 + 6 = 11 is the assignment.
    c.U16(0);
    c.U16(5 + 6);
    c.U8('#');
    c.Operand(kOperandFlag, 1, 0);
    c.Assign('=', {kOperandFlag, 2, 0}, {kOperandConstant, 0, 9});
    c.Jump(0);
    Run(c);
    EXPECT_EQ(FlagArray[2], 0);
    FlagArray[1] = 0;
    Run(c);
    EXPECT_EQ(FlagArray[2], 9);
    EXPECT_FALSE(IsScriptActive());
}

TEST_F(ScriptTest, JumpOutOfTheBlockEndsTheScript) {
    // The jump fills the last three bytes of the block. Its offset, low byte first, is 16, which
    // lands 13 bytes past the end.
    EventCode[kCodeBlockSize - 3] = kNodeJump;
    EventCode[kCodeBlockSize - 2] = 0x10;
    EventCode[kCodeBlockSize - 1] = 0x00;
    ASSERT_EQ(ScriptStep(EventCode.data() + kCodeBlockSize - 3), kScriptContinues);
    EXPECT_EQ(ScriptStep(nullptr), kScriptEnded);
    // A pointer outside every code block starts nothing.
    uint8_t elsewhere[4] = {kNodeJump, 0, 0, 0};
    EXPECT_EQ(ScriptStep(elsewhere), kScriptEnded);
}

TEST_F(ScriptTest, UnknownNodeKindEndsAndUnknownCommandIsSkipped) {
    Code c;
    c.Command(99, {});  // not in the table: skipped
    c.Assign('=', {kOperandFlag, 3, 0}, {kOperandConstant, 0, 1});
    c.U8(7);  // not a node kind
    c.Assign('=', {kOperandFlag, 4, 0}, {kOperandConstant, 0, 1});
    Run(c);
    // Flag 3 shows that the script went on past the unknown command by its next offset, here 4;
    // flag 4 shows that node kind 7 stopped it.
    EXPECT_EQ(FlagArray[3], 1);
    EXPECT_EQ(FlagArray[4], 0);
}

TEST_F(ScriptTest, CommandWhoseNextNodeIsItselfEndsTheScript) {
    Code c;
    c.Command(7, {5, 0});  // "SE" 5
    // Clearing the low byte is enough: the offset was 6, so its high byte is already 0.
    c.Data()[2] = 0;            // next offset 0: the node itself
    ASSERT_EQ(c.Data().size(), 6u);
    std::memcpy(EventCode.data(), c.Data().data(), c.Data().size());
    ASSERT_EQ(ScriptStep(EventCode.data()), kScriptContinues);
    // Following offset 0 would run the same node again and again, so the step ends the script
    // instead.
    EXPECT_EQ(ScriptStep(nullptr), kScriptEnded);
    EXPECT_FALSE(IsScriptActive());
}

TEST_F(ScriptTest, CommandTextWithoutTerminatorEndsTheScript) {
    // "Mes" with a text that runs to the end of the block.
    size_t at = kCodeBlockSize - 8;
    EventCode[at] = kNodeCommand;
    EventCode[at + 1] = 1;
    // The next offset of 8 is exactly the end of the block. Four header bytes leave four for the
    // text, and all of them are filled, so there is no room for a terminator.
    EventCode[at + 2] = 8;
    for (size_t i = at + 4; i < kCodeBlockSize; ++i) EventCode[i] = 'A';
    ASSERT_EQ(ScriptStep(EventCode.data() + at), kScriptContinues);
    EXPECT_EQ(ScriptStep(nullptr), kScriptEnded);
    int began = 0;
    // Called directly, the command reports the failure as -1; seen through ScriptStep, the same
    // text ends the script.
    EXPECT_EQ(ExecScriptCommand(EventCode, at, &began), -1);
}

TEST_F(ScriptTest, MissingArgumentsReceiveTheNameBytes) {
    const ScriptCommandEntry* fight = FindScriptCommand(kCommandFight);
    ASSERT_NE(fight, nullptr);
    EXPECT_STREQ(fight->letters, "n");
    EXPECT_STREQ(FindScriptCommand(62)->name, "Fight\x88\xea\x94\xad");
    EXPECT_EQ(FindScriptCommand(0), nullptr);
    EXPECT_EQ(FindScriptCommandByName("ChangeMap")->code, 14);
    int rows = 0;
    // Rows with code 0 do not count as commands, and a lookup of code 0 finds none of them.
    for (const auto& r : ScriptCommandTable) rows += r.code != 0;
    EXPECT_EQ(rows, 62);
}

TEST_F(ScriptTest, EveryStepRewritesTheSystemFlags) {
    LastChoice = 1;
    Code c;
    // The script itself copies the system flags into ordinary ones, so the checks below see what a
    // running script sees: the party count 3 from SetUp, the first party id 2 and the last choice
    // 1.
    c.Assign('=', {kOperandFlag, 20, 0}, {kOperandFlag, kFlagPartySize, 0});
    c.Assign('=', {kOperandFlag, 21, 0}, {kOperandFlag, kFlagLeaderId, 0});
    c.Assign('=', {kOperandFlag, 22, 0}, {kOperandFlag, kFlagLastChoice, 0});
    c.Jump(0);
    PartyIds = {2, 0, 1, 0, 0, 0};
    Run(c);
    EXPECT_EQ(FlagArray[20], 3);
    EXPECT_EQ(FlagArray[21], 2);
    EXPECT_EQ(FlagArray[22], 1);
}

TEST_F(ScriptTest, PartyRefreshWaitsForTheEndWhileFlag8185IsSet) {
    Code c;
    c.Assign('=', {kOperandFlag, kFlagPartyRefreshPending, 0}, {kOperandConstant, 0, 1});
    c.Assign('+', {kOperandCharacter, 0, 0x03}, {kOperandConstant, 0, 5});
    c.Assign('+', {kOperandCharacter, 1, 0x03}, {kOperandConstant, 0, 5});
    c.Jump(0);
    Run(c);
    // Once for setting the flag, once at the end; none for the two field writes.
    EXPECT_EQ(frame.Count("RefreshParty"), 2);
    // The end of the script clears the flag, or the next script would begin with its refreshes
    // held back.
    EXPECT_EQ(FlagArray[kFlagPartyRefreshPending], 0);
    EXPECT_EQ(frame.calls.front(), "EnablePartyWindow(0)");
    EXPECT_EQ(frame.Count("SetPartyWindowEnabled(1)"), 1);
}

TEST_F(ScriptTest, ScriptRunningAndResumePosition) {
    Code c;
    c.Assign('=', {kOperandFlag, 3, 0}, {kOperandConstant, 0, 1});
    c.Assign('=', {kOperandFlag, 4, 0}, {kOperandConstant, 0, 1});
    c.Jump(0);
    std::memcpy(EventCode.data() + 100, c.Data().data(), c.Data().size());
    // This call just takes up the position; the node at 100 runs in the next one. An assignment is
    // 12 bytes, hence the resume offset 112 while the current position is still 100.
    ASSERT_EQ(ScriptStep(EventCode.data() + 100), kScriptContinues);
    EXPECT_EQ(ScriptRunning, 1);
    EXPECT_EQ(ScriptStep(nullptr), kScriptContinues);
    EXPECT_EQ(ScriptRunning, 0);
    EXPECT_EQ(GetScriptResumePosition().bank, 0);
    EXPECT_EQ(GetScriptResumePosition().offset, 112);
    EXPECT_EQ(GetCurrentScriptPosition().offset, 100);
    // The same code in the check block resumes in bank 1.
    std::memcpy(ObjectCheckCode.data(), c.Data().data(), c.Data().size());
    // Passing a pointer replaces the script that is still under way in the event block.
    ScriptStep(ObjectCheckCode.data());
    ScriptStep(nullptr);
    EXPECT_EQ(GetScriptResumePosition().bank, 1);
    std::memcpy(ObjectInitCode.data(), c.Data().data(), c.Data().size());
    ScriptStep(ObjectInitCode.data());
    ScriptStep(nullptr);
    // A script in the init block reports bank -1, unlike the other two blocks.
    EXPECT_EQ(GetScriptResumePosition().bank, -1);
}

}  // namespace
}  // namespace qv
