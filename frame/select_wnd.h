#pragma once
// The choice window: a two-way question for the script, two buttons where the message window
// stands, one marked as selected. The answer goes to LastChoice.
#include <QFont>
#include <QPushButton>
#include <QTimer>
#include <cstdint>

#include "frame/game_child.h"

namespace qv {

class CMsgWnd;

class CSelectWnd : public CGameChild {
public:
    CSelectWnd();
    bool CreateChild(QMdiArea* area);
    // The message window whose place the question takes.
    void SetMessageWindow(CMsgWnd* w) { messageWindow_ = w; }

    void ShowChoice(const char* first, const char* second);

    void OnKeyUp(int key);
    void OnClicked(int id);
    void OnTimer();
    void OnKillFocus();

    QPushButton* Button(int id) const { return id == kFirstId ? first_ : second_; }
    QWidget* Client() const { return client_; }
    bool IsSunken(int id) const;

    static constexpr int kFirstId = 1326;
    static constexpr int kSecondId = 1327;

    int32_t ChoiceDone = 1;
    int32_t ChoiceSelection = 1;

private:
    void OnCreate();
    void MarkSelection();
    void Answer();
    void Activate();

    QFont font_;
    QWidget* client_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* second_ = nullptr;
    CMsgWnd* messageWindow_ = nullptr;
    QTimer keepActive_;  // timer 5
};

}  // namespace qv
