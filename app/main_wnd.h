#pragma once
// The game's one top-level window: an MDI frame with menus, tool bar, status bar and the tiled
// background, holding every game window as a child from start-up to the end. The game logic
// reaches it through MainFrame.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "field/main_frame.h"
#include "platform/game_palette.h"

class QAction;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolBar;

namespace qv {

class CBackWnd;
class CDispWnd;
class CBDispWnd;
class CMsgWnd;
class CShopWnd;
class CSelectWnd;
class CItemWnd;
class CPInfoWnd;
class CBCmdWnd;
class CMovieWnd;
class CBookWnd;
class CGameChild;

// The private message that adds the debug commands to the View menu.
inline constexpr uint32_t kUnlockMessage = 0x2C59;
inline constexpr uint32_t kUnlockWParam = 0x3B5;
inline constexpr uint32_t kUnlockLParam = 0x4F2;

inline int32_t DebugMenuLocked = 1;
inline int32_t LastSettingsTab = 0;

class CMainWnd : public QMainWindow, public MainFrame {
    Q_OBJECT
public:
    CMainWnd();
    ~CMainWnd() override;

    // Builds the palette, the bars, the background and the thirteen children, all hidden.
    bool Create();
    // Saves the settings and layouts (once they have been applied) and ends the loop.
    void DestroyWindow();
    void SetSettingsApplied(bool applied) { settingsApplied_ = applied; }

    // MainFrame
    void Tick() override;
    void SetWaitFlag(int32_t* doneFlag) override;
    bool IsWaitPending() const override;
    void EnablePartyWindow(bool enable) override;
    void SetPartyWindowEnabled(bool enable) override;
    void EnableMenus(bool enable) override;
    void HideChildren() override;
    void RestoreChildren() override;
    void RefreshParty() override;
    void RefreshItemList() override;
    void RefreshGold() override;
    platform::GamePalette* GetGamePalette() override { return GamePalette.get(); }
    bool ApplyPaletteEntries(int first, std::span<const platform::PaletteEntry> e) override;
    void LoadGameWindowLayouts() override;
    void SuspendTickForDrag(bool suspend) override;
    FieldDisplay* GetFieldDisplay() override;
    MessageDisplay* GetMessageDisplay() override { return Messages; }
    ShopDisplay* GetShopDisplay() override { return Shop; }
    PartyDisplay* GetPartyDisplay() override;
    ParameterDisplay* GetParameterDisplay(int slot) override;
    BattleViewDisplay* GetBattleViewDisplay() override { return BattleViewPort; }
    BattleCommandDisplay* GetBattleCommandDisplay() override { return CommandPort; }
    BookDisplay* GetBookDisplay() override { return Book; }
    MovieDisplay* GetMovieDisplay() override { return Movie; }

    // A message from outside (the single-instance socket).
    void WindowProc(uint32_t message, uint32_t wParam, uint32_t lParam);
    void OnCommand(int id);
    // Menu and tool bar states, as the idle pass updates them.
    void UpdateCommandUI();
    void OnActivateApp(bool active);

    // Layout: the frame's 25 integers.
    void SaveLayout(int* count, int32_t* data) const;
    void RestoreLayout(int count, const int32_t* data);

    QAction* Action(int id) const;
    QAction* ToolAction(int id) const;
    QMenu* ViewMenu() const { return viewMenu_; }
    QMdiArea* MdiArea() const { return mdi_; }
    CBackWnd* BackWindow() const { return backWindow_.get(); }
    QStatusBar* StatusBar() const { return statusBar_; }
    QToolBar* ToolBar() const { return toolBar_; }
    int32_t InputCounterValue() const { return InputCounter; }
    // The children in the order of creation.
    const std::vector<CGameChild*>& Children() const { return children_; }

    CDispWnd* FieldView = nullptr;
    CBDispWnd* BattleView = nullptr;
    CMsgWnd* MessageWindow = nullptr;
    CShopWnd* ShopWindow = nullptr;
    CSelectWnd* ChoiceWindow = nullptr;
    CItemWnd* PartyWindow = nullptr;
    std::array<CPInfoWnd*, 4> ParamWindows{};
    CBCmdWnd* CommandWindow = nullptr;
    CMovieWnd* MovieWindow = nullptr;
    CBookWnd* BookWindow = nullptr;

    // The displays handed to the game logic; null until their windows implement them (and
    // tests may put doubles in their place).
    MessageDisplay* Messages = nullptr;
    ShopDisplay* Shop = nullptr;
    BattleViewDisplay* BattleViewPort = nullptr;
    BattleCommandDisplay* CommandPort = nullptr;
    BookDisplay* Book = nullptr;
    MovieDisplay* Movie = nullptr;

    // The movie zoom as set (the movie window follows it); the battle view's resolution until
    // the battle view holds it.
    int32_t MovieZoom = 200;
    int32_t LowRes = 0;

    int32_t InputCounter = 0;
    int32_t ChildrenHidden = 0;
    std::array<int32_t, 11> SavedVisibility{};
    int32_t* WaitFlag = nullptr;
    std::unique_ptr<platform::GamePalette> GamePalette;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenus();
    void BuildBars();
    void CreateChildren();
    void AppendDebugMenu();
    bool GameMenuAllowed();
    // The eleven game children in the order of SavedVisibility.
    std::array<CGameChild*, 11> GameChildren() const;

    void OnNewGame();
    void OnLoadGame();
    void OnDataDelete();
    void OnDataCopy();
    void OnMovie();
    void OnCollectBook();
    void OnSettings();
    void OnArrange(int id);
    void OnAllPanels(int sysCommand);
    void OnMinimizeAll();
    bool CloseQuestion();

    QMdiArea* mdi_ = nullptr;
    std::unique_ptr<CBackWnd> backWindow_;
    QStatusBar* statusBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QAction*> toolActions_;
    std::vector<CGameChild*> children_;
    bool settingsApplied_ = false;
    bool destroyed_ = false;
    bool closeConfirmed_ = false;
};

}  // namespace qv
