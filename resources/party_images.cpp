#include "resources/party_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace qv::res {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;
const QColor kInk(30, 30, 50);

void Person(QPainter& p, QPointF o, QColor body) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(250, 215, 180));
    p.drawEllipse(QRectF(o.x() + 6, o.y() + 1, 6, 6));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(o.x() + 4, o.y() + 8, 10, 9), 2, 2);
}

void Bin(QPainter& p, QPointF o, bool open) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(150, 160, 170));
    p.drawRect(QRectF(o.x() + 4, o.y() + 6, 10, 11));
    p.setBrush(QColor(110, 120, 130));
    if (open)
        p.drawRect(QRectF(o.x() + 9, o.y() + 1, 8, 2));
    else
        p.drawRect(QRectF(o.x() + 3, o.y() + 3, 12, 2));
}

// A little picture for item icon cell i: blades, staves, helmets, armour, shields, rings,
// bottles and herbs in turn.
void ItemPicture(QPainter& p, QPointF o, int i) {
    const QColor c = QColor::fromHsv((i * 53) % 360, 160, 220);
    p.setPen(QPen(kInk, 1));
    p.setBrush(c);
    switch (i % 8) {
        case 0:  // herb
            p.drawEllipse(QRectF(o.x() + 4, o.y() + 4, 10, 7));
            p.drawLine(QPointF(o.x() + 9, o.y() + 11), QPointF(o.x() + 9, o.y() + 16));
            break;
        case 1:  // bottle
            p.drawRect(QRectF(o.x() + 7, o.y() + 2, 4, 4));
            p.drawEllipse(QRectF(o.x() + 4, o.y() + 6, 10, 10));
            break;
        case 2:  // bell
            p.drawChord(QRectF(o.x() + 3, o.y() + 3, 12, 16), 0, 180 * 16);
            p.drawEllipse(QRectF(o.x() + 8, o.y() + 12, 3, 3));
            break;
        case 3:  // blade
            p.drawPolygon(QPolygonF({o + QPointF(14, 2), o + QPointF(16, 4), o + QPointF(7, 13),
                                     o + QPointF(5, 11)}));
            p.setBrush(QColor(120, 80, 40));
            p.drawRect(QRectF(o.x() + 2, o.y() + 12, 4, 4));
            break;
        case 4:  // staff
            p.setPen(QPen(QColor(120, 80, 40), 2));
            p.drawLine(o + QPointF(4, 16), o + QPointF(13, 5));
            p.setPen(QPen(kInk, 1));
            p.drawEllipse(QRectF(o.x() + 11, o.y() + 1, 5, 5));
            break;
        case 5:  // helmet
            p.drawChord(QRectF(o.x() + 3, o.y() + 3, 12, 14), 0, 180 * 16);
            break;
        case 6:  // shield
            p.drawPolygon(QPolygonF({o + QPointF(4, 3), o + QPointF(14, 3), o + QPointF(14, 9),
                                     o + QPointF(9, 16), o + QPointF(4, 9)}));
            break;
        default:  // ring
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c.darker(140), 2));
            p.drawEllipse(QRectF(o.x() + 4, o.y() + 6, 10, 10));
            p.setBrush(QColor(120, 200, 255));
            p.setPen(QPen(kInk, 1));
            p.drawEllipse(QRectF(o.x() + 7, o.y() + 2, 4, 4));
            break;
    }
}

// Spell group g's sign: a flame, a drop, a swirl, a leaf, a moon, and four more in their colours.
void SpellPicture(QPainter& p, QPointF o, int g) {
    static const QColor kColours[] = {{230, 70, 30},  {60, 120, 230}, {90, 200, 120},
                                      {180, 140, 60}, {130, 80, 170}, {230, 200, 60},
                                      {200, 200, 210}, {240, 120, 180}, {80, 80, 80}};
    p.setPen(QPen(kInk, 1));
    p.setBrush(kColours[(g - 1) % 9]);
    QPolygonF star;
    for (int k = 0; k < 2 * (g + 3); ++k) {
        const double r = (k % 2) ? 3.0 : 7.5;
        const double a = k * M_PI / (g + 3) - M_PI / 2;
        star << o + QPointF(9 + r * std::cos(a), 9 + r * std::sin(a));
    }
    p.drawPolygon(star);
}

}  // namespace

QImage DrawPartyImages() {
    QImage img(kPartyImageWidth * kPartyImageCount, kPartyImageWidth, QImage::Format_RGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    for (int i = 0; i < kPartyImageCount; ++i) {
        const QPointF o(i * kPartyImageWidth, 0);
        switch (i) {
            case 11: Person(p, o, QColor(60, 120, 220)); break;
            case 12: Person(p, o, QColor(40, 80, 150)); break;
            case 14: Bin(p, o, false); break;
            case 15: Bin(p, o, true); break;
            case 17: Person(p, o, QColor(170, 80, 200)); break;
            case 18: Person(p, o, QColor(230, 120, 250)); break;
            default:
                if (i >= 19)
                    SpellPicture(p, o, i - 18);
                else if (i != 13 && i != 16)
                    ItemPicture(p, o, i);
                break;
        }
    }
    return img;
}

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
        default: break;
    }
    return img;
}

QImage DrawSkillIcon(int id) {
    const int k = id - kFirstSkillIcon;
    if (k < 0 || k >= kSkillIconCount) return {};
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (k >= 6) {
        SpellPicture(p, QPointF(-1, -1), k - 5);
        return img;
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 200, 220));
    switch (k) {
        case 0: p.drawPolygon(QPolygonF({QPointF(13, 1), QPointF(15, 3), QPointF(5, 13), QPointF(3, 11)})); break;
        case 1: p.drawPie(QRectF(6, 1, 10, 10), 90 * 16, 180 * 16); p.drawLine(11, 4, 3, 15); break;
        case 2: p.drawLine(2, 14, 14, 2); p.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(9, 4), QPointF(12, 7)})); break;
        case 3: p.drawRect(8, 1, 7, 5); p.drawLine(11, 6, 3, 15); break;
        case 4: p.drawArc(QRectF(2, 1, 10, 14), -90 * 16, 180 * 16); p.drawLine(7, 1, 7, 15); break;
        default: p.setBrush(QColor(250, 215, 180)); p.drawRoundedRect(QRectF(3, 4, 10, 10), 3, 3); break;
    }
    return img;
}

}  // namespace qv::res
