#pragma once
// Small windows the game's windows build on: a value bar (hit and magic points), a picture
// panel showing an 8-bit BMP in a reserved range of the game palette (faces), and the
// trackbar and progress bar wrappers.
#include <QColor>
#include <QImage>
#include <QProgressBar>
#include <QRect>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/placeholder.h"
#include "platform/game_palette.h"

namespace qv {

class CGauge : public QWidget {
public:
    CGauge() = default;
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);
    void SetPos(int v) { GaugePos = v; }
    void SetRange(int lo, int hi) {
        GaugeMin = lo;
        GaugeMax = hi;
    }
    void SetColors(QColor fill, QColor rest) {
        FillColor = fill;
        RestColor = rest;
    }
    void Redraw() { repaint(); }
    // The filled part for a client area of w x h.
    QRect FilledRect(int w, int h) const;

    int32_t GaugePos = 0;
    int32_t GaugeMin = 0;
    int32_t GaugeMax = 0;
    int32_t GaugeHorizontal = 1;
    QColor FillColor = QColor(0, 255, 0);
    QColor RestColor = QColor(255, 0, 0);

protected:
    void paintEvent(QPaintEvent*) override;
};

class CPicture : public QWidget {
public:
    CPicture() = default;
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);
    void SetPalette(platform::GamePalette* palette) { SharedPalette = palette; }
    // A BMP through the pack-file layer; false leaves no picture.
    bool LoadBitmapFile(std::string_view path);
    // The same from bytes already read.
    bool LoadBitmapBytes(std::span<const uint8_t> bytes);
    int UpdateStretchMode();
    void Redraw() { repaint(); }
    // The picture as it would be drawn now (the palette's current colours), top row first.
    QImage CurrentImage() const;
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    int32_t StretchToFit = 1;
    int32_t PaletteBase = 218;
    int32_t PaletteCount = 28;
    QRect CreateRect;
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    platform::GamePalette* SharedPalette = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Forward(QMouseEvent* e);
    void Clear();
    std::vector<uint8_t> pixels_;  // top row first
    std::array<uint32_t, 256> colorTable_{};
};

class CSlider : public QSlider {
public:
    CSlider() : QSlider(Qt::Horizontal) {}
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);
    void SetRange(int lo, int hi, bool redraw);
    int GetPos() const { return value(); }
    void SetPos(int v) { setValue(v); }
    void SetTicFreq(int f) {
        setTickInterval(f);
        setTickPosition(QSlider::TicksBelow);
    }
    int ControlId = 0;
};

class CProgress : public QProgressBar {
public:
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);
    int ControlId = 0;
};

}  // namespace qv
