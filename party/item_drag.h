#pragma once
// The party window's drag and drop, apart from the widgets: what is being dragged, what lies
// under the pointer, what the cursor and the panes say there, and what a drop does. The window
// describes the drag and the target in these terms and carries out the answer.
#include <cstdint>

namespace qv {

struct ItemRecord;

// What is being dragged (the window's DragKind).
inline constexpr int kDragInert = -1;      // a never-used-up item, or the trash node
inline constexpr int kDragEquipment = 0;   // a listed equipment item
inline constexpr int kDragTool = 1;        // any other listed item
inline constexpr int kDragMember = 2;      // a member node
inline constexpr int kDragEquipped = 3;    // an equipped-item node
inline constexpr int kDragSpell = 4;       // a listed spell

// The kind of a listed item dragged in item mode.
int DragKindForItem(const ItemRecord& item);

struct DragSubject {
    int kind = kDragInert;
    int itemId = 0;     // the listed item, or the item in the equipped slot
    int memberId = -1;  // the dragged member, or the owner of the equipped item
    int slot = -1;      // the equipped slot
    // Spells: the list row's parameter (group << 16 | level), -1 when the row cannot be read;
    // the caster is the selected member node, -1 when that is not a member.
    int32_t spellParam = -1;
    int casterId = -1;
};

enum class DropPlace { Elsewhere, Trash, Member, List };
struct DropSpot {
    DropPlace place = DropPlace::Elsewhere;
    int memberId = -1;  // for a member node: its character id, -1 when the node holds none
};

// What the message pane says during a drag.
enum class DragText { None, Discard, Equip, Use, Formation, Transfer, Unequip, Description };
// The text of a DragText other than None and Description (UTF-8).
const char* DragTextString(DragText t);

struct DragFeedback {
    bool unchanged = false;  // the cursor and the panes stay as they are
    bool allowed = false;    // the arrow; otherwise the "no" cursor
    DragText text = DragText::None;
    bool showCount = false;  // pane 1218 shows the dragged item's count
};
DragFeedback FeedbackFor(const DragSubject& drag, const DropSpot& spot);

// The window's side of a drop.
class DropHost {
public:
    virtual ~DropHost() = default;
    // The OK/Cancel question before anything is thrown away; true for OK.
    virtual bool ConfirmDiscard() = 0;
    virtual void RefreshParty() = 0;
    virtual void RebuildItemList() = 0;
    virtual void RebuildMagicList() = 0;
    virtual void MarkTreeStale() = 0;
    // Selects the member node of a character again.
    virtual void SelectMember(int characterId) = 0;
    // The refusal sound.
    virtual void Refuse() = 0;
};

// Carries out a drop on the game's tables. Refused drops call Refuse and change nothing.
void PerformDrop(const DragSubject& drag, const DropSpot& spot, DropHost& host);

// The confirmation asked before a discard (UTF-8).
inline constexpr const char* kDiscardQuestion =
    "捨てたアイテムは元に戻せませんがよろしいですか？";
// The refusal sound effect.
inline constexpr int kRefusalSound = 93;

}  // namespace qv
