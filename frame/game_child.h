#pragma once
// A game window inside the main frame's MDI area: a caption with the game's icon and the
// window's title. The fixed-size children keep no close, size, minimise or maximise command;
// a close request never closes them.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <cstdint>

namespace qv {

class CGameChild : public QMdiSubWindow {
public:
    enum class Frame { Fixed, Sizable, Minimisable };
    CGameChild(const char* className, const QString& title, Frame frame = Frame::Fixed);
    // Adds the child to the frame's MDI area, hidden.
    bool CreateChild(QMdiArea* area);
    const char* ClassName() const { return className_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    const char* className_;

};

}  // namespace qv
