#pragma once
// The battle command window: the MDI child that hosts the command dialog, in which the player
// picks each party member's command (command, then spell or item, then target). The steps,
// captions and default targets are the BattleCommandModel's; the dialog shows its pages and
// hands the player's picks back to it.
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QTimer>
#include <array>
#include <cstdint>
#include <vector>

#include "battle/battle_display.h"
#include "battle/command_model.h"
#include "frame/game_child.h"

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace qv {

class CBCmdWnd;
class CGauge;
class CListView;
class CPicture;
class CTreeView;

// The dialog tells its window that the command is chosen (WM_USER + 77).
inline constexpr uint32_t kCommandDoneMessage = 0x400 + 77;
inline constexpr int kCommandLayoutCount = 14;

// Control ids of the dialog template.
enum CommandControl : int {
    kIdCommandList = 1290,
    kIdFace = 1293,
    kIdName = 1294,
    kIdHpGauge = 1295,
    kIdMpGauge = 1296,
    kIdHpText = 1297,
    kIdMpText = 1298,
    kIdListFrame = 1302,
    kIdCommandFrame = 1303,
    kIdSpellList = 1305,
    kIdTargetTree = 1306,
    kIdBlankPanel = 1307,
    kIdEtchedLine = 1308,
};

// The view commands of the spell and item list's pop-up menu (menu 231).
inline constexpr int ID_VIEW_SMALL_ICONS = 32785;
inline constexpr int ID_VIEW_LIST = 32786;
inline constexpr int ID_VIEW_DETAILS = 32787;
inline constexpr int kViewDetails = 1, kViewSmallIcons = 2, kViewList = 3;

// A panel that paints nothing: the sunken edge round the member's column.
class CBlankPanel : public QFrame {
public:
    CBlankPanel();

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A one-pixel etched rule above the buttons.
class CEtchedLine : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override;
};

class CBCmdDlg : public QDialog {
public:
    explicit CBCmdDlg(CBCmdWnd* window);
    ~CBCmdDlg() override;

    void OnInitDialog();
    void Setup(std::span<const int32_t> partyIds, std::span<const int32_t> enemyIds,
               const CharacterRecord& member);
    void Start(int32_t type, int32_t parameter, int32_t side, int32_t target);
    CommandResult GetResult() const { return model_.GetResult(); }

    void OnOK();      // next
    void OnCancel();  // back
    void OnViewCommand(int id);
    // The list's mode and the three column widths, read in the details view (left there).
    std::array<int32_t, 4> SaveListLayout();
    void RestoreListLayout(int32_t mode, const int32_t* widths);

    // For the window and the tests.
    const BattleCommandModel& Model() const { return model_; }
    CListView* CommandList() const { return commandList_; }
    CListView* SpellList() const { return spellList_; }
    CTreeView* TargetTree() const { return targetTree_; }
    CPicture* Face() const { return face_; }
    CGauge* HpGauge() const { return hpGauge_; }
    CGauge* MpGauge() const { return mpGauge_; }
    QLabel* NameLabel() const { return name_; }
    QLabel* HpText() const { return hpText_; }
    QLabel* MpText() const { return mpText_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }
    QMenu* ViewMenu() const { return viewMenu_; }
    int32_t ViewMode() const { return viewMode_; }

    // The player's picks, as the controls report them.
    void OnCommandSelected(int row);
    void OnListSelected(int row);
    void OnTreeSelected(QTreeWidgetItem* item);
    void OnTreeDoubleClicked(QTreeWidgetItem* item);
    void OnListRightClick(QPoint globalPos);

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    void Step(int a);
    void ShowPage(const CommandPage& page);
    void ShowCommands(const CommandPage& page);
    void ShowList(const CommandPage& page);
    void ShowTargets(const CommandPage& page);
    void SetNext(const ButtonState& b);
    void BuildListColumns(bool spells);
    void ApplyViewMode(int32_t mode);
    void UpdateViewChecks();

    CBCmdWnd* window_;
    BattleCommandModel model_;
    CPicture* face_ = nullptr;
    CGauge* hpGauge_ = nullptr;
    CGauge* mpGauge_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* hpText_ = nullptr;
    QLabel* mpText_ = nullptr;
    CListView* commandList_ = nullptr;
    CListView* spellList_ = nullptr;
    CTreeView* targetTree_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    std::vector<QIcon> commandImages_;  // bitmap 237
    QTreeWidgetItem* acceptedItem_ = nullptr;
    bool commandFilling_ = false;
    bool listFilling_ = false;
    bool treeFilling_ = false;
    int32_t viewMode_ = kViewDetails;
};

class CBCmdWnd : public CGameChild, public BattleCommandDisplay {
public:
    CBCmdWnd();
    ~CBCmdWnd() override;

    bool CreateChild(QMdiArea* area);

    // BattleCommandDisplay
    void SetupCommand(std::span<const int32_t> partyIds, std::span<const int32_t> enemyIds,
                      const CharacterRecord& member) override;
    void StartCommand(int32_t type, int32_t parameter, int32_t side, int32_t target) override;
    CommandResult GetCommand() const override;
    void ShowCommand() override;
    bool IsCommandPending() const override { return CommandPending != 0; }
    void CancelCommand() override;

    // The dialog's answer: only the finish message from our own dialog ends a command.
    bool WindowProc(uint32_t message, const void* from);
    void OnTimer(int id);

    void SaveLayout(int* count, int32_t* data);
    void RestoreLayout(int count, const int32_t* data);

    CBCmdDlg* Dialog() const { return dialog_; }
    bool KeepActiveRunning() const { return keepActive_.isActive(); }

    int32_t CommandPending = 0;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Activate();

    CBCmdDlg* dialog_ = nullptr;
    QTimer keepActive_;  // timer 78
};

}  // namespace qv
