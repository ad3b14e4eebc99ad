#pragma once
// Plain attacks, and what every action builder shares: the records of a battler by side and
// index, command writing, labels and the poses a blow leaves. A builder settles the outcome
// when it is called and only writes the presentation; nothing is decided while it plays.
#include <cstdint>
#include <string>
#include <string_view>

#include "battle/records.h"
#include "battle/sequence.h"

namespace qv {

// The current action of a party member (attack kind from its weapon) or of any other side.
void BuildPartyAttackSequence();
void BuildEnemyAttackSequence();

namespace builder {

// Whole world units in 16.16, and halves for the odd .5 positions.
constexpr int32_t Units(int32_t v) { return int32_t(uint32_t(v) << 16); }
constexpr int32_t Halves(int32_t v) { return int32_t(uint32_t(v) << 15); }

// Everything a builder reads or writes of one battler. Effect actors have no character record
// and no labels, so a lookup of one fails.
struct BattlerRefs {
    int side = 0;
    int index = 0;
    BattlerPlacement* placement = nullptr;
    SceneObject* model = nullptr;
    CharacterRecord* character = nullptr;
    Battler* battler = nullptr;
    SceneObject* label = nullptr;
    SceneObject* conditionLabel = nullptr;

    bool KnockedOut() const { return battler->condition == kConditionKnockedOut; }
    bool Fled() const { return battler->condition == kConditionFled; }
    int32_t HomeX() const { return Units(placement->homeX); }
    int32_t HomeY() const { return Units(placement->homeY); }
    int32_t HomeZ() const { return Units(placement->homeZ); }
};
// False when the side has no battler at that index or one of its records is missing.
bool LookupBattler(int side, int index, BattlerRefs& out);

// Appends one command; commands past the list's end are dropped by the list itself.
int Emit(int32_t opcode, int32_t kind = 0, int32_t index = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0,
         int32_t a4 = 0, int32_t a5 = 0, int32_t a6 = 0);
// Entry 0 a SeqEnd and the count 1: what a builder leaves when it gives up.
void StartSequence();
// The camera's target view; yaws are taken modulo a turn.
void Camera(int32_t x, int32_t y, int32_t z, int yaw, int pitch, int32_t distance);
void Sound(int n);
void Wait(int units);
void SpriteAt(int sprite, int reg, int duration, int mode);
void SpriteAtPoint(int sprite, int32_t x, int32_t y, int32_t z, int duration, int mode);
void RegFromAttach(const BattlerRefs& b, int slot, int reg);
void RegFromAttach(int kind, int index, int slot, int reg);

// Label values: "%4d" and "%+4d" in four glyphs. A value that needs more is shown at the
// nearest value that fits (9999, -999, +999) instead of losing its last digits.
std::string LabelNumber(int v);
std::string LabelSigned(int v);
void Label(SceneObject& label, int captionFont, int valueFont, std::string_view caption, std::string_view value);
// Told of every label a builder draws (fonts, caption, value); the texture itself only holds
// glyphs. Empty unless someone listens.
using LabelListener = void (*)(const SceneObject& label, int captionFont, int valueFont, std::string_view caption,
                               std::string_view value);
extern LabelListener LabelDrawn;

// 133 when the pending damage reaches the HP, else 132.
int HurtVariant(const Battler& b);
int32_t Cap9999(int32_t d);

}  // namespace builder
}  // namespace qv
