#pragma once
// The picture tiled behind the game windows, over the frame's MDI area. One tile is always
// centred, so the pattern stays anchored to the middle when the frame is resized.
#include <QImage>
#include <QObject>

class QMdiArea;

namespace qv {

class CBackWnd : public QObject {
public:
    // Takes over the MDI area's background painting.
    bool Subclass(QMdiArea* client);
    // The caller invalidates the area.
    void SetBitmapId(int id);
    int GetBitmapId() const { return BackBitmapId; }

    // The first tile's position along one axis: centred, then moved back a tile at a time
    // until it is at or before the edge. A tile of no size starts at the edge.
    static int TileOrigin(int clientSize, int tileSize);

    int BackBitmapId = 0;
    int TileOriginX = 0;
    int TileOriginY = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnPaint(QWidget* target);
    QMdiArea* client_ = nullptr;
    QImage bitmap_;
    int loadedId_ = -1;
};

}  // namespace qv
