/*
 * Paints small pictures with QPainter onto transparent ARGB images: 13 x 13 cells for the party
 * tool bar and 16 x 16 proficiency icons. Both painters share one ink colour and one star routine,
 * shifting the star by an offset that suits their own cell size. A tool bar cell is painted anew
 * on each call, while the proficiency icons are painted together on first use and handed out from
 * a static array afterwards.
 */
#include "resources/party_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <cmath>

namespace qv::res {
namespace {

const QColor kInk(30, 30, 50);

// Spell group g's sign: a flame, a drop, a swirl, a leaf, a moon, and four more in their colours.
void SpellPicture(QPainter& p, QPointF o, int g) {
    static const QColor kColours[] = {{230, 70, 30},  {60, 120, 230}, {90, 200, 120},
                                      {180, 140, 60}, {130, 80, 170}, {230, 200, 60},
                                      {200, 200, 210}, {240, 120, 180}, {80, 80, 80}};
    p.setPen(QPen(kInk, 1));
    // g counts from 1: group 6 takes index 5, the yellow. Past 9 the colours repeat.
    p.setBrush(kColours[(g - 1) % 9]);
    QPolygonF star;
    // Corners alternate between radius 7.5 and radius 3, giving g + 3 points: group 1 has 8
    // corners and 4 points, group 6 has 18 and 9. The quarter turn subtracted from the angle puts
    // the first point straight up, since y grows downwards.
    for (int k = 0; k < 2 * (g + 3); ++k) {
        const double r = (k % 2) ? 3.0 : 7.5;
        const double a = k * M_PI / (g + 3) - M_PI / 2;
        star << o + QPointF(9 + r * std::cos(a), 9 + r * std::sin(a));
    }
    p.drawPolygon(star);
}

}  // namespace

QImage DrawPartyToolImage(int commandId) {
    QImage img(13, 13, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(kInk, 1));
    switch (commandId) {
        case 416:  // items: a bag
            p.setBrush(QColor(190, 140, 70));
            p.drawEllipse(1, 4, 10, 8);
            p.drawRect(4, 1, 4, 3);
            break;
        case 432:  // magic: a star
            // The star's centre lies 9 from its origin, so -3 moves it to (6, 6), the middle of
            // the cell; tips that reach past the edge are clipped.
            SpellPicture(p, QPointF(-3, -3), 6);
            break;
        case 368:  // weapons: a blade
            p.setBrush(QColor(200, 200, 220));
            p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(12, 3), QPointF(5, 10), QPointF(3, 8)}));
            p.drawLine(1, 11, 3, 9);
            break;
        case 384:  // armour: a shield
            p.setBrush(QColor(90, 140, 210));
            p.drawPolygon(QPolygonF({QPointF(2, 1), QPointF(11, 1), QPointF(11, 6), QPointF(6, 12),
                                     QPointF(2, 6)}));
            break;
        case 400:  // tools: a bottle
            p.setBrush(QColor(90, 200, 120));
            p.drawRect(5, 1, 3, 3);
            p.drawEllipse(2, 4, 9, 8);
            break;
        case 352:  // small icons
            p.setBrush(QColor(220, 220, 240));
            for (int y = 1; y < 12; y += 6)
                for (int x = 1; x < 12; x += 6) p.drawRect(x, y, 4, 4);
            break;
        case 320:  // list
            for (int y = 2; y < 12; y += 3) {
                p.drawRect(1, y, 2, 1);
                p.drawLine(5, y, 11, y);
            }
            break;
        case 336:  // details
            for (int y = 2; y < 12; y += 3) {
                p.drawLine(1, y, 5, y);
                p.drawLine(7, y, 11, y);
            }
            break;
        // An unknown command yields a blank transparent cell, not a null image.
        default: break;
    }
    return img;
}

namespace {

QImage PaintSkillIcon(int k) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // From 6 on the icons are stars: k = 6 is spell group 1 and k = 10 is group 5.
    if (k >= 6) {
        SpellPicture(p, QPointF(-1, -1), k - 5);
        return img;
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 200, 220));
    switch (k) {
        case 0: p.drawPolygon(QPolygonF({QPointF(13, 1), QPointF(15, 3), QPointF(5, 13), QPointF(3, 11)})); break;
        // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock: the
        // axe's pie fills the left half, the bow's arc below follows the right.
        case 1: p.drawPie(QRectF(6, 1, 10, 10), 90 * 16, 180 * 16); p.drawLine(11, 4, 3, 15); break;
        case 2: p.drawLine(2, 14, 14, 2); p.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(9, 4), QPointF(12, 7)})); break;
        case 3: p.drawRect(8, 1, 7, 5); p.drawLine(11, 6, 3, 15); break;
        case 4: p.drawArc(QRectF(2, 1, 10, 14), -90 * 16, 180 * 16); p.drawLine(7, 1, 7, 15); break;
        default: p.setBrush(QColor(250, 215, 180)); p.drawRoundedRect(QRectF(3, 4, 10, 10), 3, 3); break;
    }
    return img;
}

}  // namespace

// Ids 140 and 152 give k = -1 and 11, hence a null image. The returned copy shares its pixels with
// the array until someone writes to it.
QImage DrawSkillIcon(int id) {
    const int k = id - kFirstSkillIcon;
    if (k < 0 || k >= kSkillIconCount) return {};
    // Every parameter window shows them all: drawn once.
    static const std::array<QImage, kSkillIconCount> icons = [] {
        std::array<QImage, kSkillIconCount> all;
        for (int i = 0; i < kSkillIconCount; ++i) all[size_t(i)] = PaintSkillIcon(i);
        return all;
    }();
    return icons[size_t(k)];
}

}  // namespace qv::res
