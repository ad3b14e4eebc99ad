#pragma once
// The script command table: name, argument letters, code and handler of every command.
#include <array>
#include <cstdint>

namespace qv {

// Decoded arguments: up to three int32 values; a 't' argument's text is in `text` (and its
// value is 0). Texts are Shift-JIS, zero-terminated inside the code block.
struct ScriptArgs {
    std::array<int32_t, 3> value{};
    std::array<const char*, 3> text{};
};

// Returns non-zero when it began a battle (only "Fight一発" reports anything).
using ScriptCommandHandler = int (*)(const ScriptArgs&);

struct ScriptCommandEntry {
    char name[16];
    char letters[8];
    int32_t code;
    ScriptCommandHandler handler;
};

inline constexpr int kScriptCommandRows = 63;
extern const std::array<ScriptCommandEntry, kScriptCommandRows> ScriptCommandTable;

// The first row with the code, searching up to the "NULL" row; null when the table lacks it.
const ScriptCommandEntry* FindScriptCommand(int code);
// By name (for the assembler); null when unknown.
const ScriptCommandEntry* FindScriptCommandByName(const char* name);

inline constexpr int kCommandFight = 4;
inline constexpr int kCommandChangeMap = 14;
inline constexpr int kCommandMyWait = 28;
inline constexpr int kCommandObjWait = 29;
inline constexpr int kCommandTlkrWait = 42;
inline constexpr int kCommandSave = 43;
inline constexpr int kCommandFightOnce = 62;

// Camera flags shared with the party walker: while CameraJumpFlag is set every camera command
// snaps; while LeaderCameraFlag is set the camera follows the leader each walking tick.
extern int32_t CameraJumpFlag;
extern int32_t LeaderCameraFlag;

void InitScriptCommands();
void FreeScriptCommands();

}  // namespace qv
