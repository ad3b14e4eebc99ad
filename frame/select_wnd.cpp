/*
 * Puts a two-way question to the player and signals the answer through ChoiceDone and LastChoice.
 * ShowChoice sizes and shows the window, clears ChoiceDone and gives its address to the main frame
 * as the wait flag, so this object must outlive the wait. Keys and clicks lead to Answer, which
 * ends it. Until then the timer and the focus handler keep pulling the window back to the front.
 * CreateChild must come before ShowChoice, since it makes the widgets.
 */
#include "frame/select_wnd.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <algorithm>
#include <cstring>

#include "field/main_frame.h"
#include "field/variables.h"
#include "frame/msg_wnd.h"
#include "frame/sjis_text.h"
#include "platform/sjis.h"

namespace qv {

namespace {

constexpr int kClientHeight = 104;
constexpr int kMinClientWidth = 240;
// The selected answer stands sunken, the other flat.
const char* const kSunkenStyle = "QPushButton { border: 2px inset palette(dark); background: palette(button); }";

}  // namespace

CSelectWnd::CSelectWnd() : CGameChild("CSelectWnd", QString::fromUtf8("選択"), Frame::Fixed) {}

bool CSelectWnd::CreateChild(QMdiArea* area) {
    OnCreate();
    return CGameChild::CreateChild(area);
}

void CSelectWnd::OnCreate() {
    CreateMessageFont(font_);
    auto* client = new CMessageClient;
    client->OnKeyUp = [this](int key) { OnKeyUp(key); };
    client->OnKillFocus = [this] { OnKillFocus(); };
    client_ = client;
    client_->setFont(font_);
    first_ = new QPushButton(client_);
    second_ = new QPushButton(client_);
    first_->setGeometry(QRect(QPoint(4, 23), QPoint(644, 41)));
    second_->setGeometry(QRect(QPoint(4, 61), QPoint(644, 79)));
    for (QPushButton* b : {first_, second_}) {
        b->setFont(font_);
        b->setFocusPolicy(Qt::NoFocus);  // the keys act on the window, on release
        b->setAutoDefault(false);
    }
    connect(first_, &QPushButton::clicked, this, [this] { OnClicked(kFirstId); });
    connect(second_, &QPushButton::clicked, this, [this] { OnClicked(kSecondId); });
    client_->resize(648, kClientHeight);
    setWidget(client_);
    keepActive_.setInterval(250);
    connect(&keepActive_, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CSelectWnd::ShowChoice(const char* a, const char* b) {
    if (gMainFrame) gMainFrame->EnablePartyWindow(false);
    int n = int(std::max(std::strlen(a), std::strlen(b)));
    // Each byte of the longer answer gets 8 pixels, plus a margin of 4 on either side. With 20
    // bytes w is 168, below 240, so n becomes 30 and w 8 x 30 + 8 = 248; with 29 bytes w is
    // exactly 240 and stays.
    int w = 8 * n + 8;
    if (w < kMinClientWidth) {
        w = 248;
        n = 30;
    }
    client_->setFixedSize(w, kClientHeight);
    adjustSize();
    if (messageWindow_) move(messageWindow_->pos());
    first_->setGeometry(4, 19, 8 * n, 27);
    second_->setGeometry(4, 57, 8 * n, 27);
    first_->setText(SjisText(a));
    second_->setText(SjisText(b));
    show();
    Activate();
    // ChoiceSelection is not reset here, so the mark starts on whatever it last held.
    MarkSelection();
    // Cleared only now, so focus changes during show() and Activate() still find 1 and do not
    // activate again.
    ChoiceDone = 0;
    if (gMainFrame) gMainFrame->SetWaitFlag(&ChoiceDone);
    keepActive_.start();
}

// Relies on MarkSelection giving the flat button an empty style sheet.
bool CSelectWnd::IsSunken(int id) const {
    return !Button(id)->styleSheet().isEmpty();
}

void CSelectWnd::MarkSelection() {
    first_->setStyleSheet(ChoiceSelection ? kSunkenStyle : "");
    second_->setStyleSheet(ChoiceSelection ? "" : kSunkenStyle);
}

void CSelectWnd::OnKeyUp(int key) {
    if (ChoiceDone) return;
    if (key == Qt::Key_Up) {
        ChoiceSelection = 1;
        MarkSelection();
    } else if (key == Qt::Key_Down) {
        ChoiceSelection = 0;
        MarkSelection();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Answer();
    }
}

void CSelectWnd::OnClicked(int id) {
    if (ChoiceDone) return;
    ChoiceSelection = id == kFirstId ? 1 : 0;
    Answer();
}

// LastChoice is set before ChoiceDone so the answer is in place once the flag reads 1. ChoiceDone
// in turn comes before hide(), whose loss of focus would otherwise make OnKillFocus activate the
// window again.
void CSelectWnd::Answer() {
    LastChoice = ChoiceSelection;
    ChoiceDone = 1;
    hide();
    if (gMainFrame) gMainFrame->SetWaitFlag(nullptr);
    keepActive_.stop();
}

void CSelectWnd::Activate() {
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    client_->setFocus(Qt::OtherFocusReason);
}

void CSelectWnd::OnTimer() {
    if (!ChoiceDone) Activate();
}

void CSelectWnd::OnKillFocus() {
    if (!ChoiceDone && isVisible()) Activate();
}

}  // namespace qv
