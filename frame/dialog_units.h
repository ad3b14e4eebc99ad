#pragma once
// Dialog templates are laid out in dialog units of their font: x in quarters of the average
// character width, y in eighths of the line height. The game's dialogs name "ＭＳ ゴシック" at
// size 10; the Japanese Gothic font of this system stands in for it.
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <algorithm>

namespace qv {

inline QFont DialogFont() {
    QFont font(QStringLiteral("VL Gothic"), 10);
    font.setStyleHint(QFont::Monospace);
    return font;
}

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        QFontMetrics m(font);
        cx_ = std::max(1, m.averageCharWidth());
        cy_ = std::max(1, m.height());
    }
    int X(int units) const { return units * cx_ / 4; }
    int Y(int units) const { return units * cy_ / 8; }
    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
    QSize Size(int w, int h) const { return {X(w), Y(h)}; }

private:
    int cx_ = 8;
    int cy_ = 16;
};

}  // namespace qv
