#pragma once
// The battle's way in and out: the stage and both sides set up and the view switched over, the
// victory's experience, levels, gold and item told in the message window, and everything
// released on the way back to the field.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

extern int SavedFieldSong;
extern int SavedFieldLoop;
extern std::string ResultsText;  // Shift-JIS with the message window's backslash markup
extern int32_t ResultsShown;

void StartBattle();
void ShowBattleResults();
void EndBattle();

// The 8-bit pixels of a bitmap file, top row first, into a picture of width x height: the
// pixel data starts at the offset the file header gives and is stored bottom row first. Rows
// the file does not hold stay 0.
void ReadStagePicture(std::span<const uint8_t> file, int width, int height, std::span<uint8_t> out);

}  // namespace qv
