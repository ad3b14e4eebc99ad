/*
 * Checks the script assembler from three sides: one small script against bytes worked out by hand,
 * each command in the table through assembler and disassembler and back, and faulty lines against
 * their exact messages. The hand-made bytes pin the format itself, which the round trip alone
 * could not do.
 */
#include <gtest/gtest.h>

#include <string>

#include "field/script_commands.h"
#include "platform/sjis.h"
#include "tools/gamedata/script_asm.h"

namespace qv::gamedata {
namespace {

TEST(ScriptAsm, SmallScriptAssemblesToTheExpectedBytes) {
    auto r = AssembleScript(
        "flag[5] = 300\n"
        "if flag[5] == 44 goto yes\n"
        "end\n"
        "yes:\n"
        "  SE 7   ; a comment\n"
        "  end\n");
    ASSERT_EQ(r.error, "");
    // Numbers are stored low byte first: 300 is 44, 1 because 1 * 256 + 44 = 300. Branch distances
    // count from the branch's own first byte, at 12: 12 + 25 = 37 is "yes" and 12 + 22 = 34 is the
    // first "end". Operand distances count from the operator in the same way.
    const std::vector<uint8_t> expect = {
        1,   '=', 1, 5,  0, 0, 0,   7, 0, 0, 44, 1,  // flag[5] = 300
        3,   25,  0, 22, 0,                          // branch: yes at +25, else +22
        '=', 5,   0, 11, 0,                          //   ==, left +5, right +11
        '#', 1,   5, 0,  0, 0, '#', 7, 0, 0, 44, 0,  //   flag[5], 44
        2,   0,   0,                                 // end
        4,   7,   6, 0,  7, 0,                       // yes: SE 7
        2,   0,   0};                                // end
    EXPECT_EQ(r.code, expect);
    // Labels are given as positions from the start of the code, not as distances.
    EXPECT_EQ(r.labels.at("yes"), 37u);
}

TEST(ScriptAsm, EveryCommandRoundTrips) {
    std::string text;
    for (const auto& row : ScriptCommandTable) {
        // A row with code 0 closes the table.
        if (row.code == 0) break;
        text += platform::SjisToUtf8(row.name).value();
        for (int i = 0; i < 3 && row.letters[i]; ++i) {
            text += i ? ", " : " ";
            switch (row.letters[i]) {
                case 'p':
                    text += "(1, 2, 3)";
                    break;
                case 't':
                    // Japanese text and an escaped line break, with the code added so that each
                    // command has its own string.
                    text += "\"テキスト\\n" + std::to_string(row.code) + "\"";
                    break;
                default:
                    // Differs from one argument to the next, so swapped arguments would change the
                    // bytes.
                    text += std::to_string(row.code * 3 + i);
                    break;
            }
        }
        text += "\n";
    }
    // Adds what the table does not reach: compound assignment, a negative number, a hex field,
    // brackets with mixed || and &&, and a branch with an else.
    text +=
        "gold += -5\nchar[2].0x07 <<= 1\nif (item[3] >= 2 || flag[1] != 0) && gold < 9 goto a else "
        "b\na:\nb:\nend\n";
    auto first = AssembleScript(text);
    ASSERT_EQ(first.error, "");
    auto listing = DisassembleScript(first.code);
    auto second = AssembleScript(listing);
    ASSERT_EQ(second.error, "") << listing;
    // Compares the bytes of both passes, since the listing may be laid out differently from the
    // text above.
    EXPECT_EQ(second.code, first.code) << listing;
}

TEST(ScriptAsm, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"SE\n", "line 1: expected a number 0..65535"},
        {"end\njump nowhere\n", "line 2: unknown label 'nowhere'"},
        {"a:\njump a\n", "line 2: jumps go forward only, at most 65535 bytes"},
        {"flag[1] = \n", "line 1: unknown operand ''"},
        {"Bogus 1\n", "line 1: unknown operand 'Bogus'"},
        {"ChangeMap 1, (1, 2)\n", "line 1: expected a cell (x, y, z)"},
        {"x:\nx:\n", "line 2: label 'x' defined twice"},
    };
    // Each text has one fault; jumping back to "a" is one of them, as jumps go forward only.
    for (const auto& c : cases) EXPECT_EQ(AssembleScript(c.text).error, c.error) << c.text;
}

}  // namespace
}  // namespace qv::gamedata
