/*
 * Ties each script command number to a name, its argument letters and its handler, in one constant
 * table searched from the front. ExecScriptCommand looks up a row by number, unpacks the node's
 * bytes by the letters and calls the handler. The row numbered 0 ends both searches, so a new
 * command must be placed before it to be found.
 */
#include "field/script_commands.h"

#include <cstring>

#include "field/commands.h"

namespace qv {

// Both camera flags start with the values that FinishScript puts back when a script ends.
int32_t CameraJumpFlag = 0;
int32_t LeaderCameraFlag = 1;

// clang-format off
const std::array<ScriptCommandEntry, kScriptCommandRows> ScriptCommandTable = {{
    {"Mes", "t", 1, CmdMes},
    {"Ask", "tt", 2, CmdAsk},
    {"Item", "nn", 3, CmdItem},
    {"Fight", "n", 4, CmdFight},
    {"Effect", "n", 5, CmdEffect},
    {"BGM", "n", 6, CmdBgm},
    {"SE", "n", 7, CmdSe},
    {"Recover", "", 8, CmdRecover},
    {"ObjPos", "op", 9, CmdObjPos},
    {"ObjMov", "op", 10, CmdObjMov},
    {"DispOff", "", 11, CmdDispOff},
    {"MyPos", "np", 12, CmdMyPos},
    {"MyMov", "np", 13, CmdMyMov},
    {"ChangeMap", "np", 14, CmdChangeMap},
    {"ObjModel", "on", 15, CmdObjModel},
    {"ObjAnim", "on", 16, CmdObjAnim},
    {"CallShop", "s", 17, CmdCallShop},
    {"MyDisp", "nn", 18, CmdMyDisp},
    {"MyDir", "nn", 19, CmdMyDir},
    {"ObjDisp", "on", 20, CmdObjDisp},
    {"ObjDir", "on", 21, CmdObjDir},
    {"MyModel", "nn", 22, CmdMyModel},
    {"MyAnim", "nn", 23, CmdMyAnim},
    {"Scroll", "n", 24, CmdScroll},
    {"SetView", "p", 25, CmdSetView},
    {"MyCenter", "n", 26, CmdMyCenter},
    {"ObjCenter", "o", 27, CmdObjCenter},
    {"MyWait", "nn", 28, CmdMyWait},
    {"ObjWait", "on", 29, CmdObjWait},
    {"MyFace", "no", 30, CmdMyFace},
    {"ObjFace", "on", 31, CmdObjFace},
    {"OpenDoor", "p", 32, CmdOpenDoor},
    {"IsField", "n", 33, CmdIsField},
    {"Light", "nt", 34, CmdLight},
    {"TlkrPos", "np", 35, CmdTlkrPos},
    {"TlkrMov", "np", 36, CmdTlkrMov},
    {"TlkrModel", "nn", 37, CmdTlkrModel},
    {"TlkrAnim", "nn", 38, CmdTlkrAnim},
    {"TlkrDisp", "nn", 39, CmdTlkrDisp},
    {"TlkrDir", "nn", 40, CmdTlkrDir},
    {"TlkrFace", "nn", 41, CmdTlkrFace},
    {"TlkrWait", "nn", 42, CmdTlkrWait},
    {"Save", "", 43, CmdSave},
    {"MyMes", "nt", 44, CmdMyMes},
    {"ObjMes", "nt", 45, CmdObjMes},
    {"ObjType", "nn", 46, CmdObjType},
    {"ObjSpd", "nn", 47, CmdObjSpd},
    {"MySpd", "nn", 48, CmdMySpd},
    {"Burst", "n", 49, CmdBurst},
    {"Gather", "", 50, CmdGather},
    {"Join", "n", 51, CmdJoin},
    {"Leave", "n", 52, CmdLeave},
    {"MyTrans", "np", 53, CmdMyTrans},
    {"ObjTrans", "np", 54, CmdObjTrans},
    {"Interval", "nn", 55, CmdInterval},
    {"OneTime", "nn", 56, CmdOneTime},
    {"Pause", "n", 57, CmdPause},
    {"Level", "nn", 58, CmdLevel},
    {"Prog", "nt", 59, CmdProg},
    {"MyMyFace", "nn", 60, CmdMyMyFace},
    {"Remove", "n", 61, CmdRemove},
    {"Fight\x88\xea\x94\xad", "n", 62, CmdFightOnce},  // the one-shot fight, in Shift-JIS
    {"NULL", "", 0, CmdNull},
}};
// clang-format on

const ScriptCommandEntry* FindScriptCommand(int code) {
    // Rows are matched by their number, not by their position, and the first match wins. Asking
    // for 0 gives null, since the end row is tested before the comparison.
    for (const auto& row : ScriptCommandTable) {
        if (row.code == 0) return nullptr;  // the "NULL" row ends the search
        if (row.code == code) return &row;
    }
    return nullptr;
}

const ScriptCommandEntry* FindScriptCommandByName(const char* name) {
    for (const auto& row : ScriptCommandTable) {
        if (row.code == 0) return nullptr;
        // The whole name must match, with case: "Fight" does not find the one-shot fight, whose
        // name merely begins that way. The end row cannot be found by its name either.
        if (std::strncmp(row.name, name, sizeof row.name) == 0) return &row;
    }
    return nullptr;
}

// The table is constant data, so there is nothing to build or release.
void InitScriptCommands() {}
void FreeScriptCommands() {}

}  // namespace qv
