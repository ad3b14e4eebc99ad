#pragma once
// The scenario byte code as readable text, and back.
//
//   ; a comment             label:                  end
//   flag[5] = 300           gold -= 10              char[1].0x07 += 1     item[77] ^= 255
//   jump label              if flag[1] == 1 && gold >= 100 goto yes else no
//   Mes "text"              ChangeMap 3, (10, 12, 0)       Fight 2
//
// Operands: flag[N], item[N], char[C].CODE (a field code), gold, or an integer constant.
// Expressions: || && == != < > <= >= and parentheses. Texts are UTF-8 in the source and
// Shift-JIS in the byte code; a backslash stays a backslash (message markup).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::gamedata {

struct AssembledScript {
    std::vector<uint8_t> code;
    std::map<std::string, uint32_t> labels;  // every label's offset in the code
    std::string error;                       // empty on success; "line N: ..." otherwise
};

// Assembles text into one code block. `base` is where the block will start inside its
// scenario code block (labels are relative to the scenario block, jumps to the node).
AssembledScript AssembleScript(std::string_view text, uint32_t base = 0);

// One node per line, with labels for every jump target; stops at the first byte that is no node.
std::string DisassembleScript(const std::vector<uint8_t>& code, size_t start = 0,
                              size_t end = SIZE_MAX);

// qvdata script asm IN.txt OUT.bin / qvdata script dis IN.bin
int ScriptAsmCommand(const std::vector<std::string>& args);
int ScriptDisCommand(const std::vector<std::string>& args);

}  // namespace qv::gamedata
