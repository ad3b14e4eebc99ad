#pragma once
// What the debug dialogs do, apart from the dialogs: the scenario jump, the flag dump and its
// read-back, and the lines and buttons of the item and gold editor. Text is ASCII apart from
// item names, which stay Shift-JIS.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kScenarioJumpCount = 16;
// "SCENARY%x" of 0 to 15.
std::string ScenarioJumpName(int index);
// Clears flags, items and boxes (gold stays), loads the scenario files of the index and starts
// its event 1 as a new map would.
void ScenarioJump(int index);

// The whole FlagArray, 512 lines of an offset and sixteen bytes, each ending in CR LF.
std::string FlagDumpText();
// One line of a dump: written back only when its seventeen values read and the offset is at
// most 8176. Only the line's own characters are read.
bool ApplyFlagDumpLine(std::string_view line);
// Every line of an edited dump; returns how many were written back.
int ApplyFlagDump(std::string_view text);

// The item editor's lines: line 0 is always the gold line, then one per item record 1..8191.
std::string GoldEditorLine();
std::string ItemEditorLine(int id);
// The id of an item line (the decimal number it starts with), -1 when it has none.
int ItemEditorLineId(std::string_view line);
// "&Add" (+1) and "&Del" (-1) on a line: gold moves by 100, a count by one as a byte that
// wraps. Returns the line rewritten.
std::string ItemEditorStep(int lineIndex, std::string_view line, int direction);

}  // namespace qv
