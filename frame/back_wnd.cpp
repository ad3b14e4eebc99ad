/*
 * Tiles a picture behind the MDI windows by filtering their viewport's events. Once Subclass has
 * installed the filter, a paint event goes to OnPaint, which loads the picture if its number has
 * changed and fills the area from the first tile's origin.
 */
#include "frame/back_wnd.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>

#include "resources/game_resources.h"

namespace qv {

bool CBackWnd::Subclass(QMdiArea* client) {
    if (!client) return false;
    client_ = client;
    client->viewport()->installEventFilter(this);
    return true;
}

void CBackWnd::SetBitmapId(int id) { BackBitmapId = id; }

// With client 1000 and tile 300 the centred tile starts at 350; that rounds up to two tiles,
// giving 350 - 600 = -250.
int CBackWnd::TileOrigin(int clientSize, int tileSize) {
    if (tileSize <= 0) return 0;
    int o = clientSize / 2 - tileSize / 2;
    if (o > 0) o -= ((o + tileSize - 1) / tileSize) * tileSize;
    return o;
}

bool CBackWnd::eventFilter(QObject* watched, QEvent* event) {
    if (client_ && watched == client_->viewport()) {
        if (event->type() == QEvent::Paint) {
            OnPaint(client_->viewport());
            // Returning true keeps the viewport's own painting from running after the tiles.
            return true;
        }
        // The centred origin moves with the size, so the whole area has to be redrawn.
        if (event->type() == QEvent::Resize) client_->viewport()->update();
    }
    return QObject::eventFilter(watched, event);
}

void CBackWnd::OnPaint(QWidget* target) {
    if (loadedId_ != BackBitmapId) {
        bitmap_ = res::GameBitmap(BackBitmapId);
        loadedId_ = BackBitmapId;
    }
    QPainter p(target);
    const int w = bitmap_.width(), h = bitmap_.height();
    const int cw = target->width(), ch = target->height();
    if (w <= 0 || h <= 0) {
        p.fillRect(target->rect(), target->palette().dark());
        return;
    }
    TileOriginX = TileOrigin(cw, w);
    TileOriginY = TileOrigin(ch, h);
    for (int y = TileOriginY; y < ch; y += h)
        for (int x = TileOriginX; x < cw; x += w) p.drawImage(x, y, bitmap_);
}

}  // namespace qv
