#pragma once
// Saved games: twenty slot files SAVE\SAVEDATA.000 .. .019, each a 52-byte header and the
// scrambled save body. A save is made by the script's "Save" command; loading rebuilds the
// world and goes on with the script right after that command.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qv {

inline constexpr int kSaveSlotCount = 20;
inline constexpr size_t kSaveHeaderSize = 52;
// The version word: the version number, then "VQZ".
inline constexpr int32_t kSaveVersion4 = 0x5A515604;
inline constexpr int32_t kSaveVersion3 = 0x5A515603;
inline constexpr int32_t kResumeEventCode = 0;
inline constexpr int32_t kResumeCheckCode = 1;

struct SaveHeader {
    int32_t version = kSaveVersion4;
    int32_t bodyLength = 0;
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;  // also the body's scramble seed
    int32_t mapIndex = 0;
    int32_t leaderId = 0;
    int32_t leaderLevel = 0;
    int32_t resumeBank = -1;  // 0 event code, 1 object check code, -1 none
    int32_t resumeOffset = 0;

    bool operator==(const SaveHeader&) const = default;
};

void WriteSaveHeader(const SaveHeader& h, std::span<uint8_t, kSaveHeaderSize> out);
SaveHeader ParseSaveHeader(std::span<const uint8_t, kSaveHeaderSize> bytes);

// "SAVE\SAVEDATA.nnn"; empty for a slot outside 0..19.
std::string SaveFileName(int slot);

// The slot "Save" writes and a lost battle reloads.
extern int32_t SaveSlot;

// 1 saved, 0 failed (after telling the player). The previous save of the slot survives a
// failed save whole.
int SaveGame(int slot);
// 1 loaded, 0 failed. A missing file fails quietly; a file that cannot be taken over whole is
// refused before anything of the running game changes.
int LoadGame(int slot);
// The header of a complete save file (its size is exactly header + body length).
std::optional<SaveHeader> ReadSaveHeader(int slot);
// Marks the save of SaveSlot as a cleared game.
void MarkSaveCleared();
// The game menu's Data delete and Data copy, on whole files. 1 done, 0 failed; a failed copy
// leaves the destination as it was.
int DeleteSaveSlot(int slot);
int CopySaveSlot(int from, int to);

// Back to a fresh game: the party is character 0 alone, the game state machine starts anew.
void ResetNewGame();

}  // namespace qv
