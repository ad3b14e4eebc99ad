/*
 * Draws gauges and bitmap panels and puts controls into their parents. Create places a widget at a
 * given rectangle, while CreateFromItem takes over from a placeholder in a dialog, found by the id
 * that SetControlId stores as a property. Pictures are kept as 8-bit indices and become colours at
 * each paint, so a changed shared palette shows at the next repaint without loading again.
 */
#include "frame/picture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "engine/pak.h"
#include "platform/bmp8.h"

namespace qv {

void SetControlId(QWidget* w, int id) { w->setProperty("controlId", id); }

QWidget* FindControl(QWidget* dialog, int id) {
    if (!dialog) return nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property("controlId").toInt() == id) return w;
    return nullptr;
}

bool TakePlaceholder(QWidget* dialog, int placeholderId, int* newId, QRect* rect) {
    QWidget* holder = FindControl(dialog, placeholderId);
    // When no holder is found, newId and rect stay as the caller set them.
    if (!holder) return false;
    *rect = holder->geometry();
    if (*newId == 0) *newId = placeholderId;
    // With the same id the holder must go, or FindControl could return it instead of the new
    // control. With an id of its own the new control leaves the holder in place.
    if (*newId == placeholderId) delete holder;
    return true;
}

void PlaceControl(QWidget* w, const QRect& rect, QWidget* parent, int id, bool parentFont) {
    w->setParent(parent);
    w->setGeometry(rect);
    SetControlId(w, id);
    if (parentFont && parent) w->setFont(parent->font());
    // setParent hides a widget, so it has to be shown again.
    w->show();
}

bool CGauge::Create(int, const QRect& rect, QWidget* parent, int id) {
    PlaceControl(this, rect, parent, id, false);
    return true;
}
bool CGauge::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

QRect CGauge::FilledRect(int w, int h) const {
    // The differences and products are taken in 64 bits, so wide ranges don't overflow. For a
    // range of 0 to 200, position 50 and width 100 the share is 50 * 100 / 200 = 25 pixels,
    // columns 0 to 24; the corners are inclusive, hence the - 1.
    const int64_t v = int64_t(GaugePos) - GaugeMin, r = int64_t(GaugeMax) - GaugeMin;
    if (r == 0) return {};
    if (GaugeHorizontal) return QRect(QPoint(0, 0), QPoint(int(v * w / r) - 1, h - 1));
    return QRect(QPoint(0, 0), QPoint(w - 1, int(v * h / r) - 1));
}

void CGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (GaugeMin == GaugeMax) {
        p.fillRect(rect(), palette().button());
        return;
    }
    const QRect filled = FilledRect(w, h);
    if (GaugePos != GaugeMin) p.fillRect(filled.normalized(), FillColor);
    // At the minimum the filled part ends at -1, so the rest starts at 0 and covers the gauge; at
    // the maximum no rest is left to draw.
    if (GaugePos != GaugeMax) {
        QRect rest = GaugeHorizontal ? QRect(QPoint(filled.right() + 1, 0), QPoint(w - 1, h - 1))
                                     : QRect(QPoint(0, filled.bottom() + 1), QPoint(w - 1, h - 1));
        p.fillRect(rest.normalized(), RestColor);
    }
}

bool CPicture::Create(int, const QRect& rect, QWidget* parent, int id) {
    CreateRect = rect;
    PlaceControl(this, rect, parent, id, false);
    return true;
}
bool CPicture::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

void CPicture::Clear() {
    pixels_.clear();
    PictureWidth = PictureHeight = 0;
}

bool CPicture::LoadBitmapFile(std::string_view path) {
    // The old picture goes first, so a failed load leaves an empty panel.
    Clear();
    auto bytes = PakReadWhole(path);
    if (!bytes) return false;
    return LoadBitmapBytes(*bytes);
}

bool CPicture::LoadBitmapBytes(std::span<const uint8_t> bytes) {
    Clear();
    // Panels show uncompressed pictures only.
    auto bmp = platform::ReadBmp8(bytes);
    if (!bmp || bmp->compressed) return false;
    auto fileColor = [&](int i) {
        // Each colour takes four bytes in the order blue, green, red, spare.
        const uint8_t* c = bmp->colors.data() + 4 * i;
        return platform::PaletteEntry{c[2], c[1], c[0], platform::kPcReserved};
    };
    // A base and count that leave the palette are cut to what lies inside it.
    const int base = std::clamp(PaletteBase, 0, 255);
    // Base 200 with a count of 100 is cut to 56 entries, 200 to 255.
    const int count = std::clamp(PaletteCount, 0, 256 - base);
    if (SharedPalette) {
        std::vector<platform::PaletteEntry> mine;
        for (int i = 0; i < count; ++i) mine.push_back(fileColor(i));
        SharedPalette->SetEntries(base, mine);
        for (int i = 0; i < 256; ++i) colorTable_[size_t(i)] = SharedPalette->Rgb()[size_t(i)];
    } else {
        for (int i = 0; i < 256; ++i) {
            auto e = fileColor(i);
            colorTable_[size_t(i)] = 0xFF000000u | e.red << 16 | e.green << 8 | e.blue;
        }
    }
    PictureWidth = bmp->width;
    PictureHeight = bmp->height;
    pixels_ = std::move(bmp->pixels);
    if (SharedPalette && count > 0) {
        // The indices must follow their colours to the new place. With base 10 and count 208,
        // index 5 becomes 15, and index 230, whose colour was not taken over, becomes 217, the
        // last entry of the range.
        for (uint8_t& p : pixels_) p = uint8_t(p < count ? base + p : base + count - 1);
    }
    return true;
}

int CPicture::UpdateStretchMode() {
    // One side smaller than the panel is enough to stretch. The answer holds for the sizes at the
    // time of the call, so it must be asked again after a new picture or size.
    StretchToFit = (PictureWidth < width() || PictureHeight < height()) ? 1 : 0;
    return StretchToFit;
}

QImage CPicture::CurrentImage() const {
    if (pixels_.empty()) return {};
    QImage img(PictureWidth, PictureHeight, QImage::Format_RGB32);
    // The shared palette is read as it is now, so entries changed after this picture was loaded
    // recolour it too.
    const auto& table = SharedPalette ? SharedPalette->Rgb() : colorTable_;
    for (int y = 0; y < PictureHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint8_t* src = pixels_.data() + size_t(y) * size_t(PictureWidth);
        for (int x = 0; x < PictureWidth; ++x) row[x] = table[src[x]];
    }
    return img;
}

void CPicture::paintEvent(QPaintEvent*) {
    if (!isVisible() || isMinimized()) return;
    QPainter p(this);
    if (pixels_.empty()) {
        p.fillRect(rect(), palette().button());
        return;
    }
    const QImage img = CurrentImage();
    if (StretchToFit) {
        p.drawImage(rect(), img);
    } else {
        // A picture larger than the panel gets a negative offset and loses the same on both sides:
        // 100 wide in a panel of 80 starts at -10.
        p.drawImage((width() - PictureWidth) / 2, (height() - PictureHeight) / 2, img);
    }
}

void CPicture::Forward(QMouseEvent* e) {
    if (!parentWidget()) return;
    // The local position stays relative to this panel, not to the parent that receives the copy;
    // the global position is the one that holds for both.
    QMouseEvent copy(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                     e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(parentWidget(), &copy);
}

void CPicture::mousePressEvent(QMouseEvent* e) { Forward(e); }
void CPicture::mouseReleaseEvent(QMouseEvent* e) { Forward(e); }
void CPicture::mouseDoubleClickEvent(QMouseEvent* e) { Forward(e); }

bool CSlider::Create(int, const QRect& rect, QWidget* parent, int id) {
    ControlId = id;
    // The last argument makes the slider take its parent's font, which gauges and pictures don't.
    PlaceControl(this, rect, parent, id, true);
    return true;
}
bool CSlider::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}
void CSlider::SetRange(int lo, int hi, bool redraw) {
    setRange(lo, hi);
    if (redraw) update();
}

bool CProgress::Create(int, const QRect& rect, QWidget* parent, int id) {
    // The id is kept in this field as well as in the property that PlaceControl sets, so the two
    // must stay equal.
    ControlId = id;
    PlaceControl(this, rect, parent, id, true);
    return true;
}
bool CProgress::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

}  // namespace qv
