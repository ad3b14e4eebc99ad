#include "field/script_commands.h"

#include <cstring>

namespace qv {

int32_t CameraJumpFlag = 0;
int32_t LeaderCameraFlag = 1;

namespace {

// Commands whose behaviour is not built yet do nothing.
int Pending(const ScriptArgs&) {
    return 0;
}

}  // namespace

// clang-format off
const std::array<ScriptCommandEntry, kScriptCommandRows> ScriptCommandTable = {{
    {"Mes", "t", 1, Pending},
    {"Ask", "tt", 2, Pending},
    {"Item", "nn", 3, Pending},
    {"Fight", "n", 4, Pending},
    {"Effect", "n", 5, Pending},
    {"BGM", "n", 6, Pending},
    {"SE", "n", 7, Pending},
    {"Recover", "", 8, Pending},
    {"ObjPos", "op", 9, Pending},
    {"ObjMov", "op", 10, Pending},
    {"DispOff", "", 11, Pending},
    {"MyPos", "np", 12, Pending},
    {"MyMov", "np", 13, Pending},
    {"ChangeMap", "np", 14, Pending},
    {"ObjModel", "on", 15, Pending},
    {"ObjAnim", "on", 16, Pending},
    {"CallShop", "s", 17, Pending},
    {"MyDisp", "nn", 18, Pending},
    {"MyDir", "nn", 19, Pending},
    {"ObjDisp", "on", 20, Pending},
    {"ObjDir", "on", 21, Pending},
    {"MyModel", "nn", 22, Pending},
    {"MyAnim", "nn", 23, Pending},
    {"Scroll", "n", 24, Pending},
    {"SetView", "p", 25, Pending},
    {"MyCenter", "n", 26, Pending},
    {"ObjCenter", "o", 27, Pending},
    {"MyWait", "nn", 28, Pending},
    {"ObjWait", "on", 29, Pending},
    {"MyFace", "no", 30, Pending},
    {"ObjFace", "on", 31, Pending},
    {"OpenDoor", "p", 32, Pending},
    {"IsField", "n", 33, Pending},
    {"Light", "nt", 34, Pending},
    {"TlkrPos", "np", 35, Pending},
    {"TlkrMov", "np", 36, Pending},
    {"TlkrModel", "nn", 37, Pending},
    {"TlkrAnim", "nn", 38, Pending},
    {"TlkrDisp", "nn", 39, Pending},
    {"TlkrDir", "nn", 40, Pending},
    {"TlkrFace", "nn", 41, Pending},
    {"TlkrWait", "nn", 42, Pending},
    {"Save", "", 43, Pending},
    {"MyMes", "nt", 44, Pending},
    {"ObjMes", "nt", 45, Pending},
    {"ObjType", "nn", 46, Pending},
    {"ObjSpd", "nn", 47, Pending},
    {"MySpd", "nn", 48, Pending},
    {"Burst", "n", 49, Pending},
    {"Gather", "", 50, Pending},
    {"Join", "n", 51, Pending},
    {"Leave", "n", 52, Pending},
    {"MyTrans", "np", 53, Pending},
    {"ObjTrans", "np", 54, Pending},
    {"Interval", "nn", 55, Pending},
    {"OneTime", "nn", 56, Pending},
    {"Pause", "n", 57, Pending},
    {"Level", "nn", 58, Pending},
    {"Prog", "nt", 59, Pending},
    {"MyMyFace", "nn", 60, Pending},
    {"Remove", "n", 61, Pending},
    {"Fight\x88\xea\x94\xad", "n", 62, Pending},  // the one-shot fight, in Shift-JIS
    {"NULL", "", 0, Pending},
}};
// clang-format on

const ScriptCommandEntry* FindScriptCommand(int code) {
    for (const auto& row : ScriptCommandTable) {
        if (row.code == 0) return nullptr;  // the "NULL" row ends the search
        if (row.code == code) return &row;
    }
    return nullptr;
}

const ScriptCommandEntry* FindScriptCommandByName(const char* name) {
    for (const auto& row : ScriptCommandTable) {
        if (row.code == 0) return nullptr;
        if (std::strncmp(row.name, name, sizeof row.name) == 0) return &row;
    }
    return nullptr;
}

void InitScriptCommands() {}
void FreeScriptCommands() {}

}  // namespace qv
