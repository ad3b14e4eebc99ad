#pragma once
// What the battle command window asks and answers, apart from its widgets: the member's face,
// name and gauges, the steps command -> (spell or item) -> target, the rows of each list, the
// target tree and its default selection, and the captions of the two buttons. The window only
// shows a CommandPage and hands the player's choices back here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/records.h"
#include "field/roster.h"

namespace qv {

// The pages of the dialog.
enum class CommandStep { Commands = 0, Target = 1, Spells = 2, Items = 3 };

// Pictures of the command and tree image list (bitmap 237).
inline constexpr int kImageExpanded = 5;
inline constexpr int kImageCollapsed = 6;
inline constexpr int kImageBattler = 7;
inline constexpr int kImageFirstSpellGroup = 18;  // + the group

struct CommandRow {
    std::string name;  // UTF-8
    int image = 0;
    int32_t data = 0;
    std::string count;        // column 1: MP cost or owned count
    std::string description;  // column 2
};

struct TargetNode {
    std::string name;  // UTF-8
    int image = 0;     // roots: kImageExpanded or kImageCollapsed by their state
    int32_t data = 0;  // (index << 16) | side; a root (0xFFFF << 16) | side
    bool expanded = false;
    std::vector<TargetNode> children;
};

struct ButtonState {
    std::string caption;  // UTF-8
    bool enabled = true;
};

// Everything one page shows.
struct CommandPage {
    CommandStep step = CommandStep::Commands;
    std::vector<CommandRow> rows;     // the command list or the spell or item list
    bool spellColumns = false;        // the list's columns: spells, else items
    int selectedRow = -1;             // -1: none
    std::array<TargetNode, 2> roots;  // "パーティ", "敵"
    int32_t selectedData = 0;         // the tree item to select
    ButtonState next;                 // button 1
    bool backEnabled = false;         // button 2
};

// The header of the dialog for one member.
struct MemberHeader {
    std::string name;  // UTF-8
    int expression = 2;
    std::optional<std::string> facePath;
    int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
};

// The face that shows how the member stands: 2 well, 3 below 40 % of HP, 6 below 20 %.
int FaceExpression(int32_t hp, int32_t maxHp);

struct CommandResult {
    int32_t type = 0;
    int32_t parameter = 0;
    int32_t side = 0;  // 0 party, 1 enemies
    int32_t target = 0;
};

class BattleCommandModel {
public:
    // The party and enemy ids and the acting member's record for the coming command.
    MemberHeader Setup(std::vector<int32_t> partyIds, std::vector<int32_t> enemyIds,
                       const CharacterRecord& member);
    // The defaults (the member's remembered command) and the first page.
    CommandPage Start(int32_t type, int32_t parameter, int32_t side, int32_t target);

    // Next (+1) or back (-1). Returns the page to show, or nothing when the command is chosen.
    std::optional<CommandPage> Step(int a);
    bool Finished() const { return finished_; }

    // The player's picks on the shown page; each gives the state of button 1.
    ButtonState SelectCommand(int32_t data);
    ButtonState SelectListRow(int row);
    // A click on a tree item: whether it is taken (a root is refused while one battler is
    // asked for); the taken item's data gives side and target.
    bool SelectTreeItem(int32_t data, bool hasChildren);

    // Type and parameter, and side and target once the target step has been reached (else
    // the whole side of both).
    CommandResult GetResult() const;

    int32_t Type() const { return type_; }
    int32_t Parameter() const { return parameter_; }
    int32_t Side() const { return side_; }
    int32_t Target() const { return target_; }
    int32_t StepIndex() const { return stepIndex_; }
    int32_t TargetMode() const { return targetMode_; }
    const CommandPage& Page() const { return page_; }

private:
    CommandPage ShowStep(CommandStep k);
    void FillCommands(CommandPage& p);
    void FillTargets(CommandPage& p);
    void FillSpells(CommandPage& p);
    void FillItems(CommandPage& p);
    void SettleListChoice(CommandPage& p);
    ButtonState CommandButton() const;
    ButtonState ListButton() const;
    int32_t TargetModeOfParameter() const;

    int32_t type_ = 0;
    int32_t parameter_ = 0;
    int32_t side_ = 1;
    int32_t target_ = 0;
    int32_t stepIndex_ = 0;
    int32_t targetMode_ = -1;
    bool finished_ = false;
    std::vector<int32_t> partyIds_;
    std::vector<int32_t> enemyIds_;
    CharacterRecord member_;
    CommandPage page_;
};

}  // namespace qv
