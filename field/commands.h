#pragma once
// The script commands' handlers, and the routines other modules share with them.
#include <cstdint>

#include "field/script_commands.h"

namespace qv {

struct ActorRecord;
struct AreaRecord;

// Fades and colour presets of "Effect"; battle and loading use the same.
void ScreenEffect(int n);
// An item found: sound, count (at most 250 owned) and the message, as "Item" gains it.
void GainItem(int id);

// A formation drawn by the area's weights; -1 when the area offers none.
int DrawAreaFormation(const AreaRecord& area);

// A party character argument: ids 0..5, anything larger means the leader; null without one.
ActorRecord* PartyWalkerArg(int c);
int PartyIdArg(int c);

// Handlers, by command.
int CmdMes(const ScriptArgs& a);
int CmdAsk(const ScriptArgs& a);
int CmdItem(const ScriptArgs& a);
int CmdFight(const ScriptArgs& a);
int CmdEffect(const ScriptArgs& a);
int CmdBgm(const ScriptArgs& a);
int CmdSe(const ScriptArgs& a);
int CmdRecover(const ScriptArgs& a);
int CmdObjPos(const ScriptArgs& a);
int CmdObjMov(const ScriptArgs& a);
int CmdDispOff(const ScriptArgs& a);
int CmdMyPos(const ScriptArgs& a);
int CmdMyMov(const ScriptArgs& a);
int CmdChangeMap(const ScriptArgs& a);
int CmdObjModel(const ScriptArgs& a);
int CmdObjAnim(const ScriptArgs& a);
int CmdCallShop(const ScriptArgs& a);
int CmdMyDisp(const ScriptArgs& a);
int CmdMyDir(const ScriptArgs& a);
int CmdObjDisp(const ScriptArgs& a);
int CmdObjDir(const ScriptArgs& a);
int CmdMyModel(const ScriptArgs& a);
int CmdMyAnim(const ScriptArgs& a);
int CmdScroll(const ScriptArgs& a);
int CmdSetView(const ScriptArgs& a);
int CmdMyCenter(const ScriptArgs& a);
int CmdObjCenter(const ScriptArgs& a);
int CmdMyWait(const ScriptArgs& a);
int CmdObjWait(const ScriptArgs& a);
int CmdMyFace(const ScriptArgs& a);
int CmdObjFace(const ScriptArgs& a);
int CmdOpenDoor(const ScriptArgs& a);
int CmdIsField(const ScriptArgs& a);
int CmdLight(const ScriptArgs& a);
int CmdTlkrPos(const ScriptArgs& a);
int CmdTlkrMov(const ScriptArgs& a);
int CmdTlkrModel(const ScriptArgs& a);
int CmdTlkrAnim(const ScriptArgs& a);
int CmdTlkrDisp(const ScriptArgs& a);
int CmdTlkrDir(const ScriptArgs& a);
int CmdTlkrFace(const ScriptArgs& a);
int CmdTlkrWait(const ScriptArgs& a);
int CmdSave(const ScriptArgs& a);
int CmdMyMes(const ScriptArgs& a);
int CmdObjMes(const ScriptArgs& a);
int CmdObjType(const ScriptArgs& a);
int CmdObjSpd(const ScriptArgs& a);
int CmdMySpd(const ScriptArgs& a);
int CmdBurst(const ScriptArgs& a);
int CmdGather(const ScriptArgs& a);
int CmdJoin(const ScriptArgs& a);
int CmdLeave(const ScriptArgs& a);
int CmdMyTrans(const ScriptArgs& a);
int CmdObjTrans(const ScriptArgs& a);
int CmdInterval(const ScriptArgs& a);
int CmdOneTime(const ScriptArgs& a);
int CmdPause(const ScriptArgs& a);
int CmdLevel(const ScriptArgs& a);
int CmdProg(const ScriptArgs& a);
int CmdMyMyFace(const ScriptArgs& a);
int CmdRemove(const ScriptArgs& a);
int CmdFightOnce(const ScriptArgs& a);
int CmdNull(const ScriptArgs& a);

// "Prog": every keyword that matches t runs.
void RunProg(int n, const char* t);

}  // namespace qv
