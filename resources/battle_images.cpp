/*
 * Paints two picture strips and the click-wait cursor with QPainter, so no image files are read. A
 * strip is a row of equal cells; DrawCommandImages and DrawItemIcons go through the cells and pass
 * a point in each to the helpers, which draw at fixed offsets from it and set their own pen and
 * brush. Nothing clips a helper to its cell, so a shape wider than the cell would run into the
 * next one. A picture is known by its cell number, so the order here must match what the windows
 * ask for.
 */
#include "resources/battle_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "resources/game_resources.h"

namespace qv::res {
namespace {

// Ground of both strips. They are RGB32, without alpha, so transparency has to come later from
// matching one exact colour, and no picture may use that colour itself.
const QColor kMask(0xFF, 0x00, 0xFF);
const QColor kInk(30, 30, 50);

// Spell groups 1..9: light, fire, water, wind, heart, then four quieter ones.
const QColor kGroupColours[10] = {
    QColor(128, 128, 128), QColor(250, 240, 150), QColor(230, 70, 40), QColor(60, 120, 230),
    QColor(80, 190, 90),   QColor(190, 90, 200),  QColor(150, 150, 150), QColor(120, 100, 80),
    QColor(90, 160, 160),  QColor(200, 200, 220)};

void DrawSword(QPainter& p, QPointF o) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(220, 225, 235));
    p.drawPolygon(QPolygonF({o + QPointF(13, 1), o + QPointF(15, 3), o + QPointF(6, 12),
                             o + QPointF(4, 10)}));
    p.setBrush(QColor(200, 160, 40));
    p.drawRect(QRectF(o + QPointF(2, 9), QSizeF(5, 2)));
    p.setBrush(QColor(120, 70, 30));
    p.drawRect(QRectF(o + QPointF(2, 12), QSizeF(2, 3)));
}

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. Starting at minus a
// quarter turn puts the first straight up, as y grows downward: centre (9, 8) with outer 7 begins
// at (9, 1).
void DrawStar(QPainter& p, QPointF c, double outer, double inner, QColor fill) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? inner : outer, a = i * M_PI / 5 - M_PI / 2;
        star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawPolygon(star);
}

void DrawBag(QPainter& p, QPointF o) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(190, 140, 80));
    p.drawEllipse(QRectF(o + QPointF(3, 5), QSizeF(12, 10)));
    p.setBrush(QColor(150, 100, 50));
    p.drawRect(QRectF(o + QPointF(6, 2), QSizeF(6, 4)));
}

void DrawShield(QPainter& p, QPointF o) {
    QPainterPath s;
    s.moveTo(o + QPointF(3, 2));
    s.lineTo(o + QPointF(15, 2));
    s.lineTo(o + QPointF(15, 8));
    s.quadTo(o + QPointF(15, 13), o + QPointF(9, 15));
    s.quadTo(o + QPointF(3, 13), o + QPointF(3, 8));
    s.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(70, 110, 200));
    p.drawPath(s);
    p.setPen(QPen(QColor(240, 220, 120), 1.5));
    p.drawLine(o + QPointF(9, 4), o + QPointF(9, 12));
    p.drawLine(o + QPointF(5, 7), o + QPointF(13, 7));
}

void DrawFlee(QPainter& p, QPointF o) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 240, 240));
    p.drawPolygon(QPolygonF({o + QPointF(2, 6), o + QPointF(10, 6), o + QPointF(10, 3),
                             o + QPointF(16, 8), o + QPointF(10, 13), o + QPointF(10, 10),
                             o + QPointF(2, 10)}));
}

// Both states share the box; open lays a slanted front over it, closed adds a small tab on the top
// edge. The front reaches x = 17, so a cell must be wide enough for that and its outline.
void DrawGroup(QPainter& p, QPointF o, bool open) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 190, 80));
    p.drawRect(QRectF(o + QPointF(2, 4), QSizeF(13, 10)));
    p.setBrush(QColor(250, 220, 120));
    if (open)
        p.drawPolygon(QPolygonF({o + QPointF(4, 7), o + QPointF(17, 7), o + QPointF(15, 14),
                                 o + QPointF(2, 14)}));
    else
        p.drawRect(QRectF(o + QPointF(2, 2), QSizeF(6, 2)));
}

void DrawBattler(QPainter& p, QPointF o) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QRectF(o + QPointF(6, 1), QSizeF(6, 6)));
    p.setBrush(QColor(90, 130, 200));
    p.drawRoundedRect(QRectF(o + QPointF(4, 8), QSizeF(10, 7)), 2, 2);
}

// The gradient's centre (7, 6) lies up and left of the ellipse's centre (8.5, 8), which puts the
// white highlight off centre.
void DrawOrb(QPainter& p, QPointF o, QColor c) {
    QRadialGradient g(o + QPointF(7, 6), 7);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, c);
    p.setPen(QPen(kInk, 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(o + QPointF(2, 2), QSizeF(13, 12)));
}

void DrawTrash(QPainter& p, QPointF o, bool selected) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(selected ? QColor(250, 200, 80) : QColor(170, 170, 180));
    p.drawRect(QRectF(o + QPointF(4, 5), QSizeF(10, 10)));
    p.drawRect(QRectF(o + QPointF(3, 3), QSizeF(12, 2)));
}

void DrawSelectMark(QPainter& p, QPointF o) {
    p.setPen(QPen(QColor(230, 60, 40), 2));
    p.drawLine(o + QPointF(11, 12), o + QPointF(13, 14));
    p.drawLine(o + QPointF(13, 14), o + QPointF(17, 9));
}

// The item pictures: a leaf, a bottle, a gem or a scroll, each in its own colour.
void DrawThing(QPainter& p, QPointF o, int i) {
    // The hue steps by 47 degrees and wraps at 360: picture 9 gets 423 - 360 = 63 and, as 9 % 4 is
    // 1, the bottle shape.
    const QColor c = QColor::fromHsv((i * 47) % 360, 150, 220);
    p.setPen(QPen(kInk, 1));
    switch (i % 4) {
        case 0:
            // The leaf keeps a fixed green, so pictures 0, 4 and 8 look alike.
            p.setBrush(QColor(80, 170, 70));
            p.drawEllipse(QRectF(o + QPointF(4, 4), QSizeF(10, 7)));
            p.drawLine(o + QPointF(4, 13), o + QPointF(9, 8));
            break;
        case 1:
            p.setBrush(c);
            p.drawEllipse(QRectF(o + QPointF(4, 6), QSizeF(10, 9)));
            p.setBrush(QColor(200, 200, 210));
            p.drawRect(QRectF(o + QPointF(7, 2), QSizeF(4, 4)));
            break;
        case 2:
            p.setBrush(c);
            p.drawPolygon(QPolygonF({o + QPointF(9, 2), o + QPointF(15, 7), o + QPointF(9, 14),
                                     o + QPointF(3, 7)}));
            break;
        default:
            p.setBrush(QColor(235, 220, 180));
            p.drawRect(QRectF(o + QPointF(4, 3), QSizeF(10, 10)));
            p.setPen(QPen(c, 1));
            p.drawLine(o + QPointF(6, 6), o + QPointF(12, 6));
            p.drawLine(o + QPointF(6, 9), o + QPointF(12, 9));
            break;
    }
}

}  // namespace

QImage DrawCommandImages() {
    QImage img(kCommandImageWidth * kCommandImageCount, kCommandImageHeight, QImage::Format_RGB32);
    img.fill(kMask);
    QPainter p(&img);
    // Smoothed edges would blend with the ground colour, and masking by exact colour could not
    // remove them.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto cell = [](int i) { return QPointF(i * kCommandImageWidth, 0); };
    DrawSword(p, cell(0));
    DrawStar(p, cell(1) + QPointF(9, 8), 7, 3, QColor(250, 210, 60));
    DrawBag(p, cell(2));
    DrawShield(p, cell(3));
    DrawFlee(p, cell(4));
    DrawGroup(p, cell(5), true);
    DrawGroup(p, cell(6), false);
    DrawBattler(p, cell(7));
    return img;
}

QImage DrawItemIcons() {
    QImage img(kItemIconWidth * kItemIconCount, kItemIconHeight, QImage::Format_RGB32);
    img.fill(kMask);
    QPainter p(&img);
    auto cell = [](int i) { return QPointF(i * kItemIconWidth, 0); };
    for (int i = 0; i < kItemIconCount; ++i) {
        const QPointF o = cell(i);
        // The fixed cells end in continue, which moves on to the next cell; the rest go on to the
        // orb range and then to the item pictures. So 13, 16 and cells above 27 get an item shape,
        // like 0 to 10.
        switch (i) {
            case 11:
            case 12: DrawGroup(p, o, i == 11); continue;
            case 14:
            case 15: DrawTrash(p, o, i == 15); continue;
            case 17:
            // 18 is the same figure as 17 with the tick added, so the tick is drawn last.
            case 18: DrawBattler(p, o); if (i == 18) DrawSelectMark(p, o); continue;
            default: break;
        }
        if (i >= 19 && i <= 27) {
            // Cell 19 takes entry 1 and cell 27 entry 9, matching spell groups 1 to 9.
            DrawOrb(p, o, kGroupColours[i - 18]);
            continue;
        }
        DrawThing(p, o, i);
    }
    return img;
}

QCursor DrawClickWaitCursor() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Smooth edges work here because the image has an alpha channel and is not masked by colour.
    p.setRenderHint(QPainter::Antialiasing);
    // An arrow with a page marker under it: the screen waits for a click.
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(2, 2), QPointF(2, 20), QPointF(7, 15), QPointF(11, 23),
                             QPointF(14, 21), QPointF(10, 14), QPointF(16, 14)}));
    p.setBrush(QColor(230, 60, 40));
    p.drawPolygon(QPolygonF({QPointF(16, 22), QPointF(28, 22), QPointF(22, 29)}));
    p.end();
    // The hot spot (2, 2) is the arrow's tip, the polygon's first point; moving one means moving
    // the other.
    return QCursor(QPixmap::fromImage(img), 2, 2);
}

}  // namespace qv::res
