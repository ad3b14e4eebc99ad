#pragma once
// The scenario byte code and its interpreter: one node per game tick, one program counter for
// the whole game. Code lives in the loaded scenario's three code blocks.
#include <cstdint>
#include <span>

namespace qv {

struct ActorRecord;
struct CharacterRecord;
struct SceneObject;

inline constexpr uint8_t kNodeAssign = 1;
inline constexpr uint8_t kNodeJump = 2;
inline constexpr uint8_t kNodeBranch = 3;
inline constexpr uint8_t kNodeCommand = 4;
inline constexpr size_t kAssignNodeSize = 12;
inline constexpr size_t kOperandSize = 5;

// Step results.
inline constexpr int kScriptEnded = 0;
inline constexpr int kScriptMapChanged = 10;
inline constexpr int kScriptContinues = 20;
inline constexpr int kScriptBattle = 30;

// Operand types.
inline constexpr uint8_t kOperandFlag = 1;
inline constexpr uint8_t kOperandItem = 2;
inline constexpr uint8_t kOperandCharacter = 3;
inline constexpr uint8_t kOperandGold = 6;
inline constexpr uint8_t kOperandConstant = 7;

struct ScriptOperand {
    uint8_t type = 0;
    uint16_t a = 0;
    uint16_t b = 0;
};
// Five bytes: type, A, B (little-endian).
ScriptOperand DecodeScriptOperand(std::span<const uint8_t, kOperandSize> bytes);

// A resolved operand: a variable that can be read and written in its width, or a constant
// whose writes go nowhere. Operands naming places outside the tables resolve to the constant 0.
class ScriptVar {
public:
    int Width() const { return width_; }  // 1, 2 or 4
    uint8_t Type() const { return type_; }
    // As a leaf reads it: 1- and 2-byte values zero-extended, 4-byte ones signed.
    int32_t Read() const;
    void Write(uint32_t value) const;

private:
    friend ScriptVar GetScriptOperand(const ScriptOperand& op, int* width);
    uint8_t type_ = 0;
    int width_ = 4;
    uint8_t* byte_ = nullptr;
    int32_t* word_ = nullptr;
    CharacterRecord* character_ = nullptr;
    int offset_ = 0;
    int32_t constant_ = 0;
};

ScriptVar GetScriptOperand(const ScriptOperand& op, int* width);

// (width << 16) | offset into the 128-byte record, or 0 for an unmapped code.
int32_t MapCharacterField(int code);

// Evaluates the expression tree at `offset` of `code`. Trees deeper or larger than the bounds,
// or nodes that do not fit in the block, evaluate to 0.
int32_t EvalScriptExpr(std::span<const uint8_t> code, size_t offset);
inline constexpr int kMaxExprDepth = 64;
inline constexpr int kMaxExprNodes = 4096;

// Starts a script at `start` (which must lie in one of the scenario's code blocks), or with null
// runs one node of the running script.
int ScriptStep(const uint8_t* start);
// Decodes the command node at `offset` and calls its handler (whose result lands in
// *handlerResult). Returns the command code, 1 for a code the table lacks (the node is skipped),
// or -1 when the node or one of its texts does not fit in the block.
int ExecScriptCommand(std::span<const uint8_t> code, size_t offset, int* handlerResult);
// Runs the assignment node at `node` (12 bytes); returns the destination's operand type.
int ExecScriptAssign(std::span<const uint8_t, kAssignNodeSize> node);

// 1 while a script step or a built-in action runs.
extern int32_t ScriptRunning;

// Where "Save" resumes: bank 0 event code, 1 check code, -1 elsewhere.
struct ScriptResumePosition {
    int32_t bank = -1;
    int32_t offset = 0;
};
ScriptResumePosition GetScriptResumePosition();
// The node the running script executes now (the resume point a save stores).
ScriptResumePosition GetCurrentScriptPosition();
bool IsScriptActive();

// Waits for a walker's motion: armed with a walker, polled with null. 1 while waiting.
int WaitForMotion(ActorRecord* walker, SceneObject* instance, uint32_t condition);
inline constexpr uint32_t kMotionWaitBudget = 15000;
// Arms the interpreter's own motion wait (the "MyWait"-family commands).
void ArmScriptMotionWait(ActorRecord* walker, SceneObject* instance, uint32_t condition);

void SetScriptMode(int mode);

// Forgets any running script (new game, tests).
void ResetScriptState();

}  // namespace qv
