/*
 * Gives the game's child windows their caption, icon and frame, adds them to the MDI area hidden,
 * and ignores close requests, so closing never hides or destroys one.
 */
#include "frame/game_child.h"

#include <QCloseEvent>
#include <algorithm>

#include "resources/game_resources.h"

namespace qv {

CGameChild::CGameChild(const char* className, const QString& title, Frame frame)
    : className_(className) {
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(title);
    setWindowIcon(res::GameIcon(res::kIdTitle));
    // CustomizeWindowHint drops the default title-bar buttons, so just the hints named here
    // appear.
    Qt::WindowFlags f = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frame == Frame::Minimisable) f |= Qt::WindowMinMaxButtonsHint;  // and no close button
    setWindowFlags(f);
    if (frame == Frame::Fixed) setOption(QMdiSubWindow::RubberBandResize, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(240, 160);
}

bool CGameChild::CreateChild(QMdiArea* area) {
    area->addSubWindow(this, windowFlags());
    hide();
    return true;
}

void CGameChild::closeEvent(QCloseEvent* e) { e->ignore(); }

}  // namespace qv
