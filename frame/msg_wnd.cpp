/*
 * Shows a message page by page and keeps the game waiting until it is read. ShowMessage sizes the
 * window to the text, gives the main frame MessageDone as its wait flag and shows the first page;
 * a click, a key or the automatic advance then calls ShowNextPage, where the pager calls back for
 * lines, faces and sounds. Once the pager has nothing left, Finish raises the flag, hides the
 * window and frees the party window. CreateChild must come before the first message, as it builds
 * the widgets used here.
 */
#include "frame/msg_wnd.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <algorithm>

#include "engine/lists.h"
#include "engine/music.h"
#include "engine/sound.h"
#include "field/main_frame.h"
#include "field/message_display.h"
#include "frame/picture.h"
#include "frame/select_wnd.h"
#include "frame/sjis_text.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"

namespace qv {

namespace {

constexpr int kTimerKeepActive = 10;
constexpr int kTimerAutoAdvance = 11;
constexpr int kClientHeight = 104;
constexpr int kMinWindowWidth = 240;
constexpr int kFaceTextLeft = 88;
constexpr int kPlainTextLeft = 4;
constexpr int kLineStep = 19;

// Passes the game's messages and choices on to the connected windows; without a window the call
// does nothing.
class WindowMessageDisplay : public MessageDisplay {
public:
    void ShowMessage(const char* text) override {
        if (message) message->ShowMessage(text);
    }
    void ShowChoice(const char* a, const char* b) override {
        if (choice) choice->ShowChoice(a, b);
    }
    CMsgWnd* message = nullptr;
    CSelectWnd* choice = nullptr;
};

WindowMessageDisplay gWindowDisplay;

}  // namespace

MessageDisplay* ConnectMessageWindows(CMsgWnd* message, CSelectWnd* choice) {
    gWindowDisplay.message = message;
    gWindowDisplay.choice = choice;
    if (choice) choice->SetMessageWindow(message);
    return &gWindowDisplay;
}

CMsgWnd::~CMsgWnd() {
    // Another message window may have been connected since, and its links must stay.
    if (gWindowDisplay.message == this) {
        gWindowDisplay.message = nullptr;
        gWindowDisplay.choice = nullptr;
    }
}

CMessageClient::CMessageClient() {
    setAutoFillBackground(true);
    // The automatic background is painted in the Window role, so that role takes the button
    // colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);
}

void CMessageClient::keyReleaseEvent(QKeyEvent* e) {
    // A held key repeats its releases; without this check it would leaf through page after page.
    if (!e->isAutoRepeat() && OnKeyUp) OnKeyUp(e->key());
}

void CMessageClient::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && OnLButtonUp) OnLButtonUp();
}

void CMessageClient::focusOutEvent(QFocusEvent*) {
    if (OnKillFocus) OnKillFocus();
}

void CreateMessageFont(QFont& font) {
    font = QFont(QStringLiteral("VL Gothic"));
    font.setPixelSize(16);
    // ShowMessage takes the text width as bytes times CharWidth, so the columns must be even:
    // fixed pitch, and no kerning.
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setKerning(false);
}

CMsgWnd::CMsgWnd() : CGameChild("CMsgWnd", QString::fromUtf8("メッセージ"), Frame::Fixed) {}

bool CMsgWnd::CreateChild(QMdiArea* area) {
    OnCreate();
    return CGameChild::CreateChild(area);
}

void CMsgWnd::OnCreate() {
    CreateMessageFont(font_);
    auto* client = new CMessageClient;
    client->OnKeyUp = [this](int key) { OnKeyUp(key); };
    client->OnLButtonUp = [this] { OnLButtonUp(); };
    client->OnKillFocus = [this] { OnKillFocus(); };
    client_ = client;
    client_->setFont(font_);
    // The window's own cursor, the one that says the game waits for the reader.
    client_->setCursor(res::GameCursor(res::kCursorClickWait));
    FacePanel = new CPicture;
    FacePanel->Create(0, QRect(4, 4, 76, 92), client_, 0);
    if (gMainFrame) FacePanel->SetPalette(gMainFrame->GetGamePalette());
    FacePanel->hide();
    for (int i = 0; i < kMessageLines; ++i) {
        auto* l = new QLabel(client_);
        l->setFont(font_);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(false);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setGeometry(4, 4 + kLineStep * i, 640, 18);
        // Clicks on a line fall through to the client, whose release handler turns the page.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines_[size_t(i)] = l;
    }
    client_->resize(640 + 8, kClientHeight);
    setWidget(client_);
    keepActive_.setInterval(250);
    connect(&keepActive_, &QTimer::timeout, this, [this] { OnTimer(kTimerKeepActive); });
    autoAdvance_.setSingleShot(true);
    connect(&autoAdvance_, &QTimer::timeout, this, [this] { OnTimer(kTimerAutoAdvance); });
}

void CMsgWnd::ShowMessage(const char* text) {
    MessageText = text ? text : "";
    // A message that replaces one still open keeps the party window's single hold.
    if (!partyHeld_) {
        partyHeld_ = true;
        if (gMainFrame) gMainFrame->EnablePartyWindow(false);
    }
    // An advance left from the previous message would turn a page of this one.
    autoAdvance_.stop();
    MeasureText();
    if (HasFace) {
        FacePanel->show();
        TextLeft = kFaceTextLeft;
    } else {
        FacePanel->hide();
        TextLeft = kPlainTextLeft;
    }
    // With a face and a longest line of 20 two-byte characters this is 88 + 8 * 40 + 8 = 416.
    client_->setFixedSize(TextLeft + CharWidth * LongestLine + 8, kClientHeight);
    adjustSize();
    // A window widened past its text (to 240, or by its title bar) widens its client area with
    // it: a click anywhere inside reads on.
    const int frameWidth = 2 * client_->x();  // the frame is as wide on both sides
    // With a frame of 4 on each side and a client of 100, w is 240 and the client grows to 232.
    if (const int w = std::max(width(), kMinWindowWidth); client_->width() + frameWidth < w) {
        client_->setFixedWidth(w - frameWidth);
        adjustSize();
    }
    for (int i = 0; i < kMessageLines; ++i) lines_[size_t(i)]->move(TextLeft, 4 + kLineStep * i);
    show();
    Activate();
    // The flag must be down before the first page is built, since Finish may raise it within that
    // very call.
    MessageDone = 0;
    if (gMainFrame) gMainFrame->SetWaitFlag(&MessageDone);
    ShowNextPage(0);
    // An empty text has finished by now, and the timer must not start again after Finish stopped
    // it.
    if (!MessageDone) keepActive_.start();
}

void CMsgWnd::MeasureText() {
    MessageMeasure m = MeasureMessage(MessageText);
    LongestLine = m.longestLine;
    HasFace = m.hasFace;
    // The first face is loaded before the pager reaches its code, so the panel has its picture
    // when the window appears.
    if (m.hasFace) LoadFaceFile(m.faceA, m.faceB);
}

void CMsgWnd::LoadFaceFile(int a, int b) {
    // The template comes from face.lst and goes through the checked formatter; a template it
    // refuses loads no picture.
    if (auto path = FaceFileName(a, b)) FacePanel->LoadBitmapFile(*path);
}

void CMsgWnd::ShowNextPage(int flag) {
    // Flag 0 starts the text over with blank lines; any other value reads on.
    if (flag == 0) {
        pager_.Start(MessageText);
        ShowLines(pager_.LineTexts);
    }
    // The pager returns false only on the call after the last page, so that page stays up until
    // the reader moves on.
    if (!pager_.ShowNextPage(*this)) Finish();
}

void CMsgWnd::Finish() {
    ShowLines(pager_.LineTexts);
    // The flag goes up before the window hides, because hiding takes the focus away and
    // OnKillFocus would fetch it back for an open message.
    MessageDone = 1;
    hide();
    if (gMainFrame) gMainFrame->SetWaitFlag(nullptr);
    keepActive_.stop();
    autoAdvance_.stop();
    // The hold is given back once, however many messages replaced each other meanwhile.
    if (partyHeld_) {
        partyHeld_ = false;
        if (gMainFrame) gMainFrame->EnablePartyWindow(true);
    }
}

void CMsgWnd::Activate() {
    // Both steps are needed: the area picks the active child, but key releases go to the widget
    // with the focus.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    client_->setFocus(Qt::OtherFocusReason);
}

void CMsgWnd::OnLButtonUp() {
    if (MessageDone) return;
    // A pending automatic advance stays: it reads on once more when it fires.
    ShowNextPage(1);
}

void CMsgWnd::OnKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) OnLButtonUp();
}

void CMsgWnd::OnTimer(int id) {
    if (id == kTimerAutoAdvance) autoAdvance_.stop();  // one-shot
    // After the end neither timer may turn a page or pull the focus back.
    if (MessageDone) return;
    if (id == kTimerAutoAdvance) ShowNextPage(1);
    if (id == kTimerKeepActive) Activate();
}

void CMsgWnd::OnKillFocus() {
    if (!MessageDone && isVisible()) Activate();
}

void CMsgWnd::ShowLines(const std::array<std::string, kMessageLines>& lines) {
    for (int i = 0; i < kMessageLines; ++i)
        lines_[size_t(i)]->setText(SjisText(lines[size_t(i)]));
    // repaint draws at once instead of waiting for the event loop, so the lines are visible before
    // the pager handles the next code.
    client_->repaint();
}

void CMsgWnd::LoadFace(int a, int b) {
    LoadFaceFile(a, b);
    // This face comes while the window is open, so the panel must be redrawn.
    FacePanel->Redraw();
}

void CMsgWnd::StartAutoAdvance(int seconds) {
    // Starting a running timer restarts it, so a later code replaces the time still left.
    autoAdvance_.start(seconds * 1000);
}

void CMsgWnd::PlayMusic(int song) {
    if (song == 0)
        PlayMidiSong(0, 0);
    else
        PlayMidiSong(song, 1);
}

void CMsgWnd::PlaySound(int n) {
    SoundPlay(n);
}

}  // namespace qv
