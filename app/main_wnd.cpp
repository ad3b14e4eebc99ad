/*
 * Builds the main frame with its menus, bars and MDI child windows, and turns commands and ticks
 * into changes of the game's state. Menu items, tool buttons and shortcuts meet in OnCommand;
 * several commands do no more than set TopState, and the next Tick carries on from there through
 * RunTopState. InputCounter is the shared gate: while it is negative, commands that would disturb
 * the running game are turned away. Closing saves, hides the frame and posts the quit, but the
 * object lives on until the application's loop has ended. SaveLayout and RestoreLayout share one
 * record of 25 integers and have to be changed together.
 */
#include "app/main_wnd.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QWindowStateChangeEvent>
#include <cstdio>
#include <filesystem>

#include "app/app.h"
#include "app/settings_app.h"
#include "battle/stage.h"
#include "battle/windows/bcmd_wnd.h"
#include "battle/windows/bdisp_wnd.h"
#include "engine/battle_renderer.h"
#include "engine/sound.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/back_wnd.h"
#include "frame/config_dlg.h"
#include "frame/disp_wnd.h"
#include "frame/movie_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/save_slot_dlg.h"
#include "frame/select_wnd.h"
#include "frame/settings.h"
#include "party/book_wnd.h"
#include "party/debug_dlg.h"
#include "party/item_wnd.h"
#include "party/pinfo_wnd.h"
#include "party/shop_wnd.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/thread_priority.h"
#include "resources/game_resources.h"

namespace qv {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

constexpr const char* kCloseQuestion =
    "ゲームを終了します。セーブされていないデータは失われます。\nよろしいですか？";
constexpr const char* kGameMenuBusy =
    "ゲームメニューを使用できる状態ではありません。\nしばらく待って再度実行して下さい。";
// The index into InventoryCounts that decides whether the collection book can be opened.
constexpr int kCollectBookItem = 7;
// These bits are written into the saved layout and tested again by RestoreLayout; with other
// values, layouts already stored would be misread.
constexpr int32_t kWsVisible = 0x10000000;
constexpr int32_t kCbrsAlignTop = 0x2000;
constexpr int32_t kCbrsAlignBottom = 0x8000;
constexpr int32_t kCbrsAlignLeft = 0x1000;
constexpr int32_t kCbrsAlignRight = 0x4000;

constexpr const char* kCancelText = "ｷｬﾝｾﾙ";

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// Makes no child widgets: that is left to Create, which can report failure. The title is the one
// InitInstance searches for to find a running game.
CMainWnd::CMainWnd() {
    setWindowTitle(GameTitle());
    setWindowIcon(res::GameIcon(res::kIdTitle));
    setObjectName("CMainWnd");
}

CMainWnd::~CMainWnd() {
    // Cleared just when it still points here, so a frame registered later is not lost.
    if (gMainFrame == this) gMainFrame = nullptr;
}

// The order matters: the bars take their texts from the menu actions, and the back window and the
// children need the MDI area. On failure there are no bars or children yet, which DestroyWindow
// can bear because no settings are applied at that point.
bool CMainWnd::Create() {
    BuildMenus();
    GamePalette = std::make_unique<platform::GamePalette>(std::span<const uint8_t>(GlobalPalette));
    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);
    backWindow_ = std::make_unique<CBackWnd>();
    if (!backWindow_->Subclass(mdi_)) return false;
    backWindow_->SetBitmapId(res::kBitmapBackDefault);
    BuildBars();
    CreateChildren();
    // Their drawing ran beside the windows' making; the field view is the one that needs them.
    FinishWalkCursors();
    return true;
}

// An item id of 0 stands for a separator. The other items are entered in actions_ by id, where
// BuildBars, UpdateCommandUI and AppendDebugMenu find them.
void CMainWnd::BuildMenus() {
    auto popups = res::FrameMenu();
    for (size_t i = 0; i < popups.size(); ++i) {
        if (i == 2) continue;  // the debug popup stays out until it is unlocked
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popups[i].text));
        // Kept because the debug items are later added to the end of this menu.
        if (i == 1) viewMenu_ = menu;
        for (const res::MenuItem& item : popups[i].items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(item.text));
            a->setStatusTip(Utf8(res::CommandPrompt(item.id)));
            a->setToolTip(Utf8(res::CommandToolTip(item.id)));
            int id = item.id;
            connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
            actions_[id] = a;
        }
    }
    // Used without a null test, so both ids have to be in one of the popups built above.
    Action(res::ID_VIEW_TOOLBAR)->setCheckable(true);
    Action(res::ID_VIEW_STATUS_BAR)->setCheckable(true);
    // The shortcuts are objects apart from the menu actions, so greying an item does not stop its
    // key. That is why OnCommand and the handlers check for themselves whether a command is
    // allowed.
    for (const res::Accelerator& acc : res::FrameAccelerators()) {
        auto* sc = new QShortcut(acc.key, this);
        int id = acc.command;
        connect(sc, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    }
}

// The buttons get actions of their own, not the menu's, so a state such as enabled has to be set
// on both; UpdateCommandUI does so for the book.
void CMainWnd::BuildBars() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ToolBar");
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setFixedHeight(28);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : res::ToolBarButtons()) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // Null for a button whose command is in no menu; it then has an empty text but keeps its
        // image and tips.
        QAction* menuAction = Action(id);
        QAction* a = toolBar_->addAction(QIcon(QPixmap::fromImage(res::ToolBarImage(id))),
                                         menuAction ? menuAction->text() : QString());
        a->setToolTip(Utf8(res::CommandToolTip(id)));
        a->setStatusTip(Utf8(res::CommandPrompt(id)));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        toolActions_[id] = a;
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar");
    setStatusBar(statusBar_);
}

// Makes the children hidden, then shows and activates the field view alone. Movie, Book, Shop,
// BattleViewPort and CommandPort are second pointers to windows made here, so whoever replaces a
// window must set both.
void CMainWnd::CreateChildren() {
    auto add = [this](auto* child) {
        child->CreateChild(mdi_);
        child->hide();
        children_.push_back(child);
        return child;
    };
    FieldView = add(new CDispWnd);
    MovieWindow = add(new CMovieWnd);
    Movie = MovieWindow;
    BookWindow = add(new CBookWnd);
    Book = BookWindow;
    BattleView = add(new CBDispWnd);
    BattleViewPort = BattleView;
    MessageWindow = add(new CMsgWnd);
    ChoiceWindow = add(new CSelectWnd);
    // Needs both windows, so it comes after the choice window is made.
    Messages = ConnectMessageWindows(MessageWindow, ChoiceWindow);
    ShopWindow = add(new CShopWnd);
    Shop = ShopWindow;
    for (int i = 0; i < 4; ++i) {
        ParamWindows[size_t(i)] = add(new CPInfoWnd);
        ParamWindows[size_t(i)]->update();
        // A first value to start from; RefreshParty later puts the ids of the real party members
        // here.
        ParamWindows[size_t(i)]->SetCharacter(i);
    }
    CommandWindow = add(new CBCmdWnd);
    CommandPort = CommandWindow;
    PartyWindow = add(new CItemWnd);
    FieldView->show();
    mdi_->setActiveSubWindow(FieldView);
}

// Looks up with find, so an unknown id gives null and leaves no empty entry behind. Debug ids give
// null until the debug menu is unlocked.
QAction* CMainWnd::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainWnd::ToolAction(int id) const {
    auto it = toolActions_.find(id);
    return it == toolActions_.end() ? nullptr : it->second;
}

FieldDisplay* CMainWnd::GetFieldDisplay() { return FieldView; }
PartyDisplay* CMainWnd::GetPartyDisplay() { return PartyWindow; }
// Slots outside 0 to kParameterWindowCount - 1 give null.
ParameterDisplay* CMainWnd::GetParameterDisplay(int slot) {
    return slot >= 0 && slot < kParameterWindowCount ? ParamWindows[size_t(slot)] : nullptr;
}

// The qv:: is needed: without it the method would call itself without end.
void CMainWnd::LoadGameWindowLayouts() { qv::LoadGameWindowLayouts(); }

// The position in this list is also the index into SavedVisibility, so HideChildren and
// RestoreChildren rely on one fixed order. The movie and book windows are left out and keep their
// state when the others are hidden.
std::array<CGameChild*, 11> CMainWnd::GameChildren() const {
    return {FieldView,        BattleView,       MessageWindow,    ShopWindow,
            ChoiceWindow,     PartyWindow,      ParamWindows[0],  ParamWindows[1],
            ParamWindows[2],  ParamWindows[3],  CommandWindow};
}

// A pause bit stops everything. While a wait is pending, that is, the flag is set and still reads
// 0, the field goes on being drawn but the game's state machine stands still; once the flag turns
// nonzero, the state machine runs again.
void CMainWnd::Tick() {
    if (Application.TickSuspended) return;
    if (WaitFlag && *WaitFlag == 0) {
        RenderFieldFrame(TickFrameClock());
        return;
    }
    RunTopState();
}

// Keeps the pointer, not the value: the integer stays the caller's and must live until null is
// passed here, because Tick reads it anew each time. Null ends the wait and makes the field view
// active again.
void CMainWnd::SetWaitFlag(int32_t* doneFlag) {
    WaitFlag = doneFlag;
    if (!doneFlag) {
        if (FieldView) mdi_->setActiveSubWindow(FieldView);
        ShowSpeakerMarker(nullptr);
    }
}

bool CMainWnd::IsWaitPending() const { return WaitFlag && *WaitFlag == 0; }

// Counts nested holds, so disabling and enabling have to come in pairs. From 0, two disables give
// -1 and -2 and two enables give -1 and 0; the controls go off at the first step and come on at
// the last. The counter moves even when there is no party window.
void CMainWnd::EnablePartyWindow(bool enable) {
    if (!enable) {
        if (--InputCounter == -1 && PartyWindow) PartyWindow->EnableControls(false);
    } else {
        if (++InputCounter == 0 && PartyWindow) PartyWindow->EnableControls(true);
    }
}

// Sets the counter outright, so holds still open from EnablePartyWindow are forgotten. It also
// sets whether the window takes input, which the counted version leaves alone.
void CMainWnd::SetPartyWindowEnabled(bool enable) {
    InputCounter = enable ? 0 : -1;
    if (PartyWindow) {
        PartyWindow->EnableControls(enable);
        PartyWindow->SetInputAllowed(enable);
    }
}

// Switches the top-level menus and the tool bar; the items inside keep their own states, and the
// shortcuts are not touched.
void CMainWnd::EnableMenus(bool enable) {
    for (QAction* a : menuBar()->actions()) a->setEnabled(enable);
    menuBar()->update();
    if (toolBar_) toolBar_->setEnabled(enable);
}

void CMainWnd::HideChildren() {
    // A second call would find the windows hidden and record that over the real visibility.
    if (ChildrenHidden) return;
    ChildrenHidden = 1;
    auto kids = GameChildren();
    for (size_t i = 0; i < kids.size(); ++i) {
        SavedVisibility[i] = kids[i] && kids[i]->isVisible() ? 1 : 0;
        if (kids[i]) kids[i]->hide();
    }
}

// Puts back the visibility recorded by HideChildren; what was shown or hidden in between, by
// RefreshParty for instance, is overridden.
void CMainWnd::RestoreChildren() {
    if (!ChildrenHidden) return;
    ChildrenHidden = 0;
    auto kids = GameChildren();
    for (size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i]) continue;
        kids[i]->setVisible(SavedVisibility[i] != 0);
    }
}

// Slots beyond the party are hidden: with three members, windows 0 to 2 are shown and window 3
// goes.
void CMainWnd::RefreshParty() {
    if (PartyWindow) PartyWindow->RebuildTree();
    for (int i = 0; i < 4; ++i) {
        CPInfoWnd* w = ParamWindows[size_t(i)];
        if (!w) continue;
        if (i < PartyCount) {
            // Totals come first, so that the window is given a character whose figures are up to
            // date.
            RecomputeCharacterTotals(PartyIds[i]);
            w->SetCharacter(PartyIds[i]);
            w->show();
        } else {
            w->hide();
        }
    }
}

void CMainWnd::RefreshItemList() {
    if (PartyWindow) PartyWindow->RebuildItemList();
}

void CMainWnd::RefreshGold() {
    if (PartyWindow) PartyWindow->UpdateGold();
}

// Without a palette the entries are dropped and the answer is still true.
bool CMainWnd::ApplyPaletteEntries(int first, std::span<const platform::PaletteEntry> e) {
    if (!GamePalette) return true;
    GamePalette->SetEntries(first, e);
    return true;  // no palette display here: the caller presents again
}

// Receives what the single-instance listener passes on, apart from the bring-forward request. All
// three values must match, and the lock flag lets it work just once, or the debug items would be
// added a second time.
void CMainWnd::WindowProc(uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (message == kUnlockMessage && wParam == kUnlockWParam && lParam == kUnlockLParam &&
        DebugMenuLocked == 1) {
        AppendDebugMenu();
        DebugMode = 1;
        DebugMenuLocked = 0;
    }
}

// Puts the items of popup 2, which BuildMenus left out, at the end of the view menu. They also
// enter actions_, so from then on UpdateCommandUI can keep their check marks.
void CMainWnd::AppendDebugMenu() {
    viewMenu_->addSeparator();
    const res::MenuPopup& debug = res::FrameMenu()[2];
    for (const res::MenuItem& item : debug.items) {
        if (item.id == 0) {
            viewMenu_->addSeparator();
            continue;
        }
        // Texts longer than 256 characters are cut.
        QAction* a = viewMenu_->addAction(QString::fromUtf8(item.text).left(256));
        a->setStatusTip(Utf8(res::CommandPrompt(item.id)));
        int id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_[id] = a;
    }
    Action(res::ID_DEBUG_NO_ENCOUNTERS)->setCheckable(true);
}

// Runs on the first idle pass after events and at the end of each command. A click flips a
// checkable action by itself, so the marks are set again from the real state; setChecked does not
// emit triggered, so this can't lead back into OnCommand. The null tests matter for the debug
// action, which is missing until unlocked.
void CMainWnd::UpdateCommandUI() {
    bool book = InventoryCounts[kCollectBookItem] != 0;
    if (QAction* a = Action(res::ID_COLLECT_BOOK)) a->setEnabled(book);
    if (QAction* a = ToolAction(res::ID_COLLECT_BOOK)) a->setEnabled(book);
    if (QAction* a = Action(res::ID_DEBUG_NO_ENCOUNTERS)) a->setChecked(NoRandomEncounters != 0);
    if (QAction* a = Action(res::ID_VIEW_TOOLBAR)) a->setChecked(toolBar_ && toolBar_->isVisible());
    if (QAction* a = Action(res::ID_VIEW_STATUS_BAR))
        a->setChecked(statusBar_ && statusBar_->isVisible());
}

void CMainWnd::OnCommand(int id) {
    switch (id) {
        case res::ID_NEW_GAME: OnNewGame(); break;
        case res::ID_LOAD_GAME: OnLoadGame(); break;
        case res::ID_DATA_DELETE: OnDataDelete(); break;
        case res::ID_DATA_COPY: OnDataCopy(); break;
        case res::ID_MOVIE: OnMovie(); break;
        case res::ID_COLLECT_BOOK:
            // Tested again here because a shortcut can arrive while the menu item is grey.
            if (InventoryCounts[kCollectBookItem] != 0) OnCollectBook();
            break;
        // Goes through closeEvent and its question; the frame object still exists afterwards, so
        // the update below can run.
        case res::ID_APP_EXIT: close(); break;
        case res::ID_VIEW_TOOLBAR: toolBar_->setVisible(!toolBar_->isVisible()); break;
        case res::ID_VIEW_STATUS_BAR: statusBar_->setVisible(!statusBar_->isVisible()); break;
        case res::ID_SETTINGS: OnSettings(); break;
        // The editors change what a held window or script is working on: not while one holds.
        case res::ID_DEBUG_SCENARIO:
            if (GameMenuAllowed()) RunScenarioJumpDialog(this);
            break;
        case res::ID_DEBUG_GLOBAL:
            if (GameMenuAllowed()) RunFlagEditorDialog(this);
            break;
        case res::ID_DEBUG_ITEM:
            if (GameMenuAllowed()) RunItemEditorDialog(this);
            break;
        case res::ID_DEBUG_NO_ENCOUNTERS: NoRandomEncounters = NoRandomEncounters ? 0 : 1; break;
        case res::ID_WINDOW_CASCADE: mdi_->cascadeSubWindows(); break;
        case res::ID_WINDOW_TILE: mdi_->tileSubWindows(); break;
        case res::ID_ARRANGE_TOP:
        case res::ID_ARRANGE_BOTTOM:
        case res::ID_ARRANGE_LEFT:
        case res::ID_ARRANGE_RIGHT: OnArrange(id); break;
        case res::ID_ALL_DETAILED: OnAllPanels(CPInfoWnd::kScDetailed); break;
        case res::ID_ALL_COMPACT: OnAllPanels(CPInfoWnd::kScCompact); break;
        case res::ID_MINIMIZE_ALL: OnMinimizeAll(); break;
        case res::ID_HELP_INDEX: Application.OnHelpIndex(); break;
        case res::ID_APP_ABOUT: Application.OnAppAbout(); break;
        default: break;  // the item editor's own keys, among others
    }
    UpdateCommandUI();
}

// Tells the player when it refuses, so call it once per command and before anything is changed.
bool CMainWnd::GameMenuAllowed() {
    if (InputCounter >= 0) return true;
    platform::MessageBox(this, kGameMenuBusy, platform::kDefaultCaption, Buttons::Ok, Icon::None);
    return false;
}

// The state is reset before the windows are refreshed, since they show the new party, items and
// gold. TopState 10 is shared with loading a game; GameState tells the two apart, 0 here and 20
// there.
void CMainWnd::OnNewGame() {
    if (!GameMenuAllowed()) return;
    SaveSlot = 0;
    ResetNewGame();
    GameState = 0;
    TopState = 10;
    RefreshParty();
    RefreshItemList();
    RefreshGold();
}

void CMainWnd::OnLoadGame() {
    if (!GameMenuAllowed()) return;
    int slot = CSaveSlotDlg(this).SelectSlot(0, "ロードゲーム", "ロード", kCancelText);
    if (slot < 0) return;
    // Remembered because TopState is already 10 while the save is being read; after a refusal a
    // player who was at 40 is back at 40.
    const int32_t before = TopState;
    TopState = 10;
    if (LoadGame(slot)) {
        // Later saves go to the slot the game came from.
        SaveSlot = slot;
        GameState = 20;
        RefreshParty();
        RefreshItemList();
        RefreshGold();
    } else {
        // A refused save is refused before anything of the running game changes, and it has
        // said so: the player stays where they were, at the title or in their own game.
        TopState = before;
    }
}

// Data delete: the player picks a save and confirms; the file goes.
void CMainWnd::OnDataDelete() {
    if (!GameMenuAllowed()) return;
    int slot = CSaveSlotDlg(this).SelectSlot(0, "データ削除", "削除", kCancelText);
    if (slot < 0) return;
    if (platform::MessageBox(this, "セーブデータを削除します。\nよろしいですか？",
                             platform::kDefaultCaption, Buttons::YesNo,
                             Icon::Question) != Answer::Yes)
        return;
    DeleteSaveSlot(slot);
}

// Data copy: the player picks a save, then the slot to copy it to; the slot dialog asks
// before a file there is replaced.
void CMainWnd::OnDataCopy() {
    if (!GameMenuAllowed()) return;
    int from = CSaveSlotDlg(this).SelectSlot(0, "データコピー (コピー元)", "選択", kCancelText);
    if (from < 0) return;
    int to = CSaveSlotDlg(this).SelectSlot(1, "データコピー (コピー先)", "コピー", kCancelText);
    // Choosing the source again as the target ends the command without a message.
    if (to < 0 || to == from) return;
    if (!CopySaveSlot(from, to))
        platform::MessageBox(this, "データのコピーに失敗しました。", platform::kDefaultCaption,
                             Buttons::Ok, Icon::None);
}

void CMainWnd::OnMovie() {
    if (!GameMenuAllowed()) return;
    // The handler returns at once; the change takes effect when the next tick runs the top state.
    TopState = 30;
}

void CMainWnd::OnCollectBook() {
    if (!GameMenuAllowed()) return;
    TopState = 40;
}

// Gives the dialog functions in place of values, so a choice can act on the live windows while it
// is open. The movie and battle getters ask the window if there is one and otherwise the
// remembered variable, and their setters write both so that the two agree. The functions capture
// this frame, and the struct lives for the length of the call.
void CMainWnd::OnSettings() {
    ConfigTargets t;
    t.backBitmap = [this] { return backWindow_ ? backWindow_->GetBitmapId() : 0; };
    t.setBackBitmap = [this](int id) {
        if (!backWindow_) return;
        backWindow_->SetBitmapId(id);
        mdi_->viewport()->update();
    };
    t.movieZoom = [this] { return MovieWindow ? MovieWindow->Zoom() : MovieZoom; };
    t.setMovieZoom = [this](int zoom) {
        MovieZoom = zoom;
        if (MovieWindow) MovieWindow->SetZoom(zoom);
    };
    t.isLowRes = [this] { return BattleView ? (BattleView->IsLowRes() ? 1 : 0) : LowRes; };
    t.setLowRes = [this](int low) {
        LowRes = low;
        if (BattleView) BattleView->SetLowRes(low);
    };
    t.redrawBattle = [this] {
        // A hidden battle view has nothing to redraw, so its renderer is left as it is.
        if (!BattleView || !BattleView->isVisible()) return;
        InitBattleRenderer(BattleView->FrameBuffer());
        UpdateBattleFrame(0);
        BattleView->Present(0);
    };
    // The returned tab is passed in at the next opening, so the dialog comes up where it was left.
    LastSettingsTab = RunConfigDialog(this, LastSettingsTab, t);
}

// Lays the parameter windows out in slot order along one edge, each starting where the last one
// ended: three windows 200 wide stand at 0, 200 and 400 from the left. Minimised ones are skipped
// and take up no room.
void CMainWnd::OnArrange(int id) {
    const QRect client = mdi_->viewport()->rect();
    int x = client.left(), y = client.top();
    for (CPInfoWnd* w : ParamWindows) {
        if (!w || w->isMinimized()) continue;
        const QSize s = w->size();
        switch (id) {
            case res::ID_ARRANGE_TOP:
                w->move(x, client.top());
                x += s.width();
                break;
            case res::ID_ARRANGE_BOTTOM:
                // QRect's bottom is the last row inside, hence the + 1: in an area 600 high bottom
                // is 599, and a window 150 high goes to 599 + 1 - 150 = 450. The right edge works
                // the same way.
                w->move(x, client.bottom() + 1 - s.height());
                x += s.width();
                break;
            case res::ID_ARRANGE_LEFT:
                w->move(client.left(), y);
                y += s.height();
                break;
            default:
                w->move(client.right() + 1 - s.width(), y);
                y += s.height();
                break;
        }
        w->raise();
    }
}

void CMainWnd::OnAllPanels(int sysCommand) {
    for (CPInfoWnd* w : ParamWindows) {
        if (!w || !w->isVisible()) continue;
        // Brought back from its icon first, so the change of form applies to an open window.
        if (w->isMinimized()) w->showNormal();
        w->OnSysCommand(sysCommand);
    }
}

void CMainWnd::OnMinimizeAll() {
    for (CPInfoWnd* w : ParamWindows)
        if (w && w->isVisible() && !w->isMinimized()) w->showMinimized();
}

bool CMainWnd::CloseQuestion() {
    return platform::MessageBox(this, kCloseQuestion, platform::kDefaultCaption, Buttons::OkCancel,
                                Icon::Question) == Answer::Ok;
}

// Asks the player unless the frame has already been destroyed. The event is ignored even after a
// yes, and DestroyWindow does the hiding.
void CMainWnd::closeEvent(QCloseEvent* e) {
    if (destroyed_) {
        e->accept();
        return;
    }
    if (!CloseQuestion()) {
        e->ignore();
        return;
    }
    e->ignore();  // the window goes with the frame object, after the loop
    DestroyWindow();
}

// Reached from closeEvent and from the application's DestroyFrame; the flag makes a second call do
// nothing, so settings are saved once.
void CMainWnd::DestroyWindow() {
    if (destroyed_) return;
    destroyed_ = true;
    if (settingsApplied_) {
        CGameApp::ReportStep("SaveSettings");
        SaveSettings();
        qv::LoadGameWindowLayouts();
        SaveGameWindowLayouts();
    }
    // Hiding comes after the saving: once the frame is hidden its bars no longer count as visible,
    // and a layout taken then would record them as switched off.
    hide();
    Application.PostQuit(0);
}

// Touches its own bit alone: with both pauses on the value is 3, and the end of the drag leaves 1,
// so the game stays still until it is active again.
void CMainWnd::SuspendTickForDrag(bool suspend) {
    if (suspend)
        Application.TickSuspended |= CGameApp::kTickPausedDrag;
    else
        Application.TickSuspended &= ~CGameApp::kTickPausedDrag;
}

// Sound, tick, MIDI and thread priority change together, so a game in the background is still and
// gives way to other programs.
void CMainWnd::OnActivateApp(bool active) {
    SoundActivate(active ? 1 : 0);
    if (active)
        Application.TickSuspended &= ~CGameApp::kTickPausedInactive;
    else
        Application.TickSuspended |= CGameApp::kTickPausedInactive;
    if (active) {
        ResumeMidi();
        platform::SetGameThreadPriority(platform::ThreadPriority::Highest);
    } else {
        PauseMidi();
        platform::SetGameThreadPriority(platform::ThreadPriority::Lowest);
    }
}

void CMainWnd::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        auto* ev = static_cast<QWindowStateChangeEvent*>(e);
        // True when the old state had the minimised bit and the new one has not. The steps below
        // match those of OnActivateApp for an active game and should be kept in line with it;
        // clearing a bit that is already clear changes nothing.
        if ((ev->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
            // Back from an icon.
            SoundActivate(1);
            Application.TickSuspended &= ~CGameApp::kTickPausedInactive;
            ResumeMidi();
            platform::SetGameThreadPriority(platform::ThreadPriority::Highest);
        }
    }
    QMainWindow::changeEvent(e);
}

void CMainWnd::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // A resize can come before Create has made the MDI area.
    if (mdi_) mdi_->viewport()->update();
}

// Fills data, which must have room for 25 integers: 0 to 9 the frame's placement, 10 to 19 the
// tool bar's, 20 whether the bar is visible, 21 its docking side, 22 whether it floats, 23 and 24
// the status bar's visibility and side.
void CMainWnd::SaveLayout(int* count, int32_t* data) const {
    auto placement = [](const QWidget* w, int32_t* out) {
        // A maximised or minimised frame keeps the rectangle it goes back to.
        const QRect g = w->isWindow() && !w->normalGeometry().isEmpty() ? w->normalGeometry()
                                                                         : w->geometry();
        // Slot 1 is 2 for minimised, 3 for maximised and 1 otherwise. The right and bottom edges
        // are stored one past the last pixel: a window at 100 and 800 wide has right() 899 and
        // stores 900.
        const int32_t v[10] = {0,  w->isMinimized() ? 2 : (w->isMaximized() ? 3 : 1),
                               -1, -1, -1, -1, g.left(), g.top(), g.right() + 1, g.bottom() + 1};
        std::copy(std::begin(v), std::end(v), out);
    };
    placement(this, data);
    placement(toolBar_, data + 10);
    data[20] = toolBar_->isVisible() ? kWsVisible : 0;
    switch (toolBarArea(toolBar_)) {
        case Qt::LeftToolBarArea: data[21] = kCbrsAlignLeft; break;
        case Qt::RightToolBarArea: data[21] = kCbrsAlignRight; break;
        case Qt::BottomToolBarArea: data[21] = kCbrsAlignBottom; break;
        default: data[21] = kCbrsAlignTop; break;
    }
    data[22] = toolBar_->isFloating() ? 1 : 0;
    // A floating bar also stores the screen position of its corner, in slots that hold -1 for a
    // docked one.
    if (data[22]) {
        const QPoint p = toolBar_->mapToGlobal(QPoint(0, 0));
        data[12] = p.x();
        data[13] = p.y();
    }
    data[23] = statusBar_->isVisible() ? kWsVisible : 0;
    data[24] = kCbrsAlignBottom;
    *count = 25;
}

void CMainWnd::RestoreLayout(int count, const int32_t* data) {
    // Another count means there is no layout to go by, so the frame and both bars are shown as
    // Create left them.
    if (count != 25) {
        show();
        statusBar_->show();
        toolBar_->show();
        return;
    }
    // Takes the stored 1 off again: 100 and 900 become a width of 800. An empty rectangle is
    // passed over and the frame keeps its size.
    const QRect normal(QPoint(data[6], data[7]), QPoint(data[8] - 1, data[9] - 1));
    if (normal.width() > 0 && normal.height() > 0) setGeometry(normal);
    // SaveLayout writes one side; should several bits be set, the last test that matches wins.
    // With none set, a docked bar stays at the top, where BuildBars put it.
    Qt::ToolBarArea area = Qt::NoToolBarArea;
    if (data[21] & kCbrsAlignLeft) area = Qt::LeftToolBarArea;
    if (data[21] & kCbrsAlignTop) area = Qt::TopToolBarArea;
    if (data[21] & kCbrsAlignRight) area = Qt::RightToolBarArea;
    if (data[21] & kCbrsAlignBottom) area = Qt::BottomToolBarArea;
    if (data[22]) {
        // A tool bar given tool-window flags and shown is a floating window of its own; being
        // frameless, its window is where its client starts, the point that was saved.
        toolBar_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        toolBar_->adjustSize();
        toolBar_->move(data[12], data[13]);
    } else if (area != Qt::NoToolBarArea) {
        addToolBar(area, toolBar_);
    }
    // Must come after the placing above, because setWindowFlags hides the widget it is called on.
    toolBar_->setVisible(data[20] & kWsVisible);
    statusBar_->setVisible(data[23] & kWsVisible);
    // The normal rectangle was set first, so a frame shown minimised or maximised has a place to
    // go back to. Values other than 2 and 3 show it normally.
    if (data[1] == 2)
        showMinimized();
    else if (data[1] == 3)
        showMaximized();
    else
        show();
}

}  // namespace qv
