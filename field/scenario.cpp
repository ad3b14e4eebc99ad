#include "field/scenario.h"

namespace qv {

CodeBlock EventCode{};
CodeBlock ObjectInitCode{};
CodeBlock ObjectCheckCode{};

std::array<ActorRecord, kMaxDoors> Doors{};
std::array<ActorRecord, kMaxBoxes> TreasureBoxes{};
std::array<ActorRecord, kMaxTalkers> Talkers{};
std::array<ActorRecord, kMaxObjects> Objects{};
int DoorCount = 0;
int BoxCount = 0;
int TalkerCount = 0;
int ObjectCount = 0;

}  // namespace qv
