#pragma once
// The message window: every text of the game is read here, page by page in five lines, with an
// optional face picture. It holds the running script through the frame's done flag until the
// reader has paged through the whole text.
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <array>
#include <functional>
#include <cstdint>
#include <string>

#include "frame/game_child.h"
#include "field/message_display.h"
#include "frame/msg_text.h"

namespace qv {

class CPicture;
class CSelectWnd;

// The client area of the message and choice windows: button-face background; it hands the
// reader's key releases and clicks to its window.
class CMessageClient : public QWidget {
public:
    CMessageClient();
    std::function<void(int)> OnKeyUp;
    std::function<void()> OnLButtonUp;
    std::function<void()> OnKillFocus;

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// The font of the message and choice windows: 16 pixels high, 8 wide, fixed pitch.
void CreateMessageFont(QFont& font);

class CMsgWnd : public CGameChild, private MessageActions {
public:
    CMsgWnd();
    ~CMsgWnd() override;
    bool CreateChild(QMdiArea* area);

    void ShowMessage(const char* text);
    void MeasureText();
    void ShowNextPage(int flag);

    // Window-message handlers.
    void OnLButtonUp();
    void OnKeyUp(int key);
    void OnTimer(int id);
    void OnKillFocus();

    // For the frame and the tests.
    const std::array<QLabel*, kMessageLines>& Lines() const { return lines_; }
    CPicture* FacePanelWidget() const { return FacePanel; }
    QWidget* Client() const { return client_; }
    bool IsAutoAdvancePending() const { return autoAdvance_.isActive(); }

    std::string MessageText;  // a copy: the caller's text may change once we return
    int32_t LongestLine = 0;
    int32_t CharWidth = 8;
    int32_t TextLeft = 4;
    int32_t HasFace = 0;
    int32_t MessageDone = 1;

private:
    void OnCreate();
    void Finish();
    void Activate();
    void LoadFaceFile(int a, int b);

    // What the text's codes ask for.
    void ShowLines(const std::array<std::string, kMessageLines>& lines) override;
    void LoadFace(int a, int b) override;
    void StartAutoAdvance(int seconds) override;
    void PlayMusic(int song) override;
    void PlaySound(int n) override;

    QFont font_;
    CPicture* FacePanel = nullptr;
    QWidget* client_ = nullptr;
    std::array<QLabel*, kMessageLines> lines_{};
    MessagePager pager_;
    QTimer keepActive_;   // timer 10
    QTimer autoAdvance_;  // timer 11
    bool partyHeld_ = false;
};

// Joins the two windows into the game's message and choice display (until the message window
// goes); the frame hands the result out.
MessageDisplay* ConnectMessageWindows(CMsgWnd* message, CSelectWnd* choice);

}  // namespace qv
