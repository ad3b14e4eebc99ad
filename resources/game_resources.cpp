/*
 * Supplies the game's texts, menus, shortcuts, pictures, cursors and icons from tables and drawing
 * code, looked up by number. The menu lists hold command ids, which Items joins to their texts in
 * kCommands; GameString serves names and command prompts through one call. GameBitmap picks the
 * drawing function for a bitmap id, and ImageList cuts the result into icons with the mask colour
 * made transparent. An unknown id is no error: it gives an empty text, a null image or icon, a
 * blank tool image or the plain arrow cursor.
 */
#include "resources/game_resources.h"

#include "resources/battle_images.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <cstdint>

namespace qv::res {
namespace {

struct StringEntry {
    int id;
    const char* text;
};

// GameString looks here first, so an id also present in kCommands would yield this text and hide
// the command's prompt.
constexpr StringEntry kStrings[] = {
    {128, "クォルベーン"},
    {57344, "Quorvane"},
};

struct CommandEntry {
    int id;
    const char* menuText;
    const char* prompt;  // status bar prompt, a line break, the tool tip
};

// The & in a menu text marks the next letter as its access key. If an id occurred twice, the first
// entry would win.
constexpr CommandEntry kCommands[] = {
    {32794, "ﾆｭｰｹﾞｰﾑ(&N)", "最初からｹﾞｰﾑを開始\nﾆｭｰｹﾞｰﾑ"},
    {32792, "ﾛｰﾄﾞｹﾞｰﾑ(&L)", "ｾｰﾌﾞﾃﾞｰﾀからｹﾞｰﾑを再開\nﾛｰﾄﾞｹﾞｰﾑ"},
    {32798, "ﾃﾞｰﾀ削除(&D)", "ｾｰﾌﾞﾃﾞｰﾀを削除\nﾃﾞｰﾀ削除"},
    {32796, "ﾃﾞｰﾀｺﾋﾟｰ(&C)", "ｾｰﾌﾞﾃﾞｰﾀのｺﾋﾟｰを作成\nﾃﾞｰﾀｺﾋﾟｰ"},
    {32797, "ﾑｰﾋﾞｰ(&M)", "ｵｰﾌﾟﾆﾝｸﾞﾑｰﾋﾞｰを見る\nﾑｰﾋﾞｰ"},
    {32807, "ｺﾚｸﾄﾌﾞｯｸ(&B)", "ｺﾚｸﾄﾌﾞｯｸを見る\nｺﾚｸﾄﾌﾞｯｸ"},
    {57665, "終了(&X)", "ｹﾞｰﾑを終了する\n終了"},
    {59392, "ﾂｰﾙﾊﾞｰ(&T)", "ﾂｰﾙﾊﾞｰの表示/非表示\nﾂｰﾙﾊﾞｰの表示/非表示"},
    {59393, "ｽﾃｰﾀｽﾊﾞｰ(&S)", "ｽﾃｰﾀｽﾊﾞｰの表示/非表示\nｽﾃｰﾀｽﾊﾞｰの表示/非表示"},
    {32776, "設定(&C)", "ｹﾞｰﾑ環境の設定\n設定"},
    {32789, "ｼﾅﾘｵ(&S)", "ｼﾅﾘｵｼﾞｬﾝﾌﾟ\nｼﾅﾘｵ"},
    {32790, "ｸﾞﾛｰﾊﾞﾙ(&G)", "ｸﾞﾛｰﾊﾞﾙﾌﾗｸﾞ操作\nｸﾞﾛｰﾊﾞﾙ"},
    {32791, "ｱｲﾃﾑ(&I)", "ｱｲﾃﾑ操作\nｱｲﾃﾑ"},
    {32808, "ﾗﾝﾀﾞﾑｴﾝｶｳﾝﾄ無し(&E)", "ﾗﾝﾀﾞﾑｴﾝｶｳﾝﾄ無し\nﾗﾝﾀﾞﾑｴﾝｶｳﾝﾄ無し"},
    {57650, "重ねて表示(&C)", "ｳｨﾝﾄﾞｳを重ねて表示\n重ねて表示"},
    {57651, "横に並べる(&T)", "ｳｨﾝﾄﾞｳを横に並べて表示\n横に並べる"},
    {32799, "上に並べる(&U)", "ﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを上に整列\n上に整列"},
    {32800, "下に並べる(&D)", "ﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを下に整列\n下に整列"},
    {32801, "左に並べる(&L)", "ﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを左に整列\n左に整列"},
    {32802, "右に並べる(&R)", "ﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを右に整列\n右に整列"},
    {32805, "大きく(&B)", "すべてのﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを詳細表示\n詳細表示"},
    {32804, "小さく(&S)", "すべてのﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳを簡略表示\n簡略表示"},
    {32806, "最小化(&N)", "すべてのﾊﾟﾗﾒｰﾀｳｨﾝﾄﾞｳをｱｲｺﾝ化\nｱｲｺﾝ化"},
    {57666, "ﾄﾋﾟｯｸの検索(&H)", "ﾍﾙﾌﾟ ﾄﾋﾟｯｸの一覧\nﾍﾙﾌﾟ ｲﾝﾃﾞｯｸｽ"},
    {57664, "ﾊﾞｰｼﾞｮﾝ情報(&A)", "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
};

const CommandEntry* FindCommand(int id) {
    for (const auto& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

const char* MenuText(int id) {
    const CommandEntry* c = FindCommand(id);
    return c ? c->menuText : "";
}

// Menu contents in display order; 0 becomes an item with id 0 and no text, parting the groups.
// Another id needs a kCommands entry, or its item comes out with empty text too.
constexpr int kGameItems[] = {ID_NEW_GAME, ID_LOAD_GAME,  0, ID_DATA_DELETE,  ID_DATA_COPY, 0,
                              ID_MOVIE,    ID_COLLECT_BOOK, 0, ID_APP_EXIT};
constexpr int kViewItems[] = {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_SETTINGS};
constexpr int kDebugItems[] = {ID_DEBUG_SCENARIO, ID_DEBUG_GLOBAL, ID_DEBUG_ITEM, 0,
                               ID_DEBUG_NO_ENCOUNTERS};
constexpr int kWindowItems[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE,   0,
                                ID_ARRANGE_TOP,    ID_ARRANGE_BOTTOM, ID_ARRANGE_LEFT,
                                ID_ARRANGE_RIGHT,  ID_ALL_DETAILED,   ID_ALL_COMPACT,
                                ID_MINIMIZE_ALL};
constexpr int kHelpItems[] = {ID_HELP_INDEX, 0, ID_APP_ABOUT};

template <size_t N>
std::array<MenuItem, N> Items(const int (&ids)[N]) {
    std::array<MenuItem, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = MenuItem{ids[i], ids[i] ? MenuText(ids[i]) : ""};
    return out;
}

// Here too 0 parts the groups, and it stands at both ends. The size is spelled out: a shorter list
// would be filled up with 0, a longer one does not compile.
constexpr int kToolBar[22] = {0,     ID_NEW_GAME,    ID_LOAD_GAME,    0,
                              ID_DATA_DELETE, ID_DATA_COPY, 0,  ID_MOVIE,
                              ID_COLLECT_BOOK, 0,     ID_SETTINGS,    0,
                              ID_ARRANGE_TOP, ID_ARRANGE_BOTTOM, ID_ARRANGE_LEFT, ID_ARRANGE_RIGHT,
                              ID_ALL_DETAILED, ID_ALL_COMPACT, ID_MINIMIZE_ALL, 0,
                              ID_HELP_INDEX,  0};

}  // namespace

// A command's text comes back with both halves still joined by the line break. The views point at
// string literals, so they stay valid for the whole run.
std::string_view GameString(int id) {
    for (const auto& s : kStrings)
        if (s.id == id) return s.text;
    if (const CommandEntry* c = FindCommand(id)) return c->prompt;
    return {};
}

std::string_view CommandPrompt(int id) {
    std::string_view s = GameString(id);
    // Without a line break find returns npos and substr keeps the whole text, so id 128 gives its
    // full name here.
    return s.substr(0, s.find('\n'));
}

std::string_view CommandToolTip(int id) {
    std::string_view s = GameString(id);
    size_t nl = s.find('\n');
    // The check is needed because npos + 1 wraps to 0 and would return the whole text. For 57665
    // the part after the break is 終了.
    return nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
}

std::span<const MenuPopup> FrameMenu() {
    // Built at the first call and kept, because the returned span points into popups. The item
    // arrays come first, since popups is made from them.
    static const auto game = Items(kGameItems);
    static const auto view = Items(kViewItems);
    static const auto debug = Items(kDebugItems);
    static const auto window = Items(kWindowItems);
    static const auto help = Items(kHelpItems);
    static const MenuPopup popups[] = {
        {"ｹﾞｰﾑ(&G)", game}, {"表示(&V)", view},     {"ﾃﾞﾊﾞｯｸﾞ(&D)", debug},
        {"ｳｨﾝﾄﾞｳ(&W)", window}, {"ﾍﾙﾌﾟ(&H)", help},
    };
    return popups;
}

std::span<const int> ToolBarButtons() { return kToolBar; }

std::span<const Accelerator> FrameAccelerators() {
    static const Accelerator table[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_NEW_GAME},
        {QKeySequence(Qt::CTRL | Qt::Key_L), ID_LOAD_GAME},
        {QKeySequence(Qt::CTRL | Qt::Key_D), ID_DATA_DELETE},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_DATA_COPY},
        {QKeySequence(Qt::Key_F1), ID_HELP_INDEX},
        {QKeySequence(Qt::Key_F8), ID_SETTINGS},
        {QKeySequence(Qt::Key_A), ID_ITEM_ADD},
        {QKeySequence(Qt::Key_D), ID_ITEM_DEL},
    };
    return table;
}

namespace {

// Small deterministic noise for the textured tiles.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the same x, y and seed give the same
    // value on every run. The shifts fold high bits into the low ones, which callers pick out with
    // & or %.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// c is the middle of the head's base: the tip lies len ahead of it and the shaft ends 0.6 * len
// behind, so len 13 gives 13 and 7.8. width is half the head's breadth.
QPolygonF Arrow(QPointF c, double angle, double len, double width) {
    // Points "up" at angle 0, turning clockwise.
    auto at = [&](double fx, double fy) {
        // At a quarter turn the tip (0, -len) becomes (len, 0), pointing right, because y grows
        // downward.
        double s = std::sin(angle), co = std::cos(angle);
        return QPointF(c.x() + fx * co - fy * s, c.y() + fx * s + fy * co);
    };
    return QPolygonF({at(0, -len), at(width, 0), at(width * 0.4, 0), at(width * 0.4, len * 0.6),
                      at(-width * 0.4, len * 0.6), at(-width * 0.4, 0), at(-width, 0)});
}

// Draws on a transparent ground, so an id with no case yields a blank 16 by 16 image and not a
// null one.
QImage DrawToolImage(int id) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 30, 60);
    p.setPen(QPen(ink, 1));
    switch (id) {
        case ID_NEW_GAME: {  // a star
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                double r = (i % 2) ? 3.0 : 7.0, a = i * M_PI / 5 - M_PI / 2;
                star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
            }
            p.setBrush(QColor(250, 210, 40));
            p.drawPolygon(star);
            break;
        }
        case ID_LOAD_GAME:  // an open chest with an arrow out
            p.setBrush(QColor(170, 110, 50));
            p.drawRect(2, 8, 12, 6);
            p.setBrush(QColor(60, 140, 230));
            // The tip is at y = 1 and the shaft ends at y = 9, overlapping the box top at 8, so
            // the arrow seems to come out of it.
            p.drawPolygon(Arrow({8, 6}, 0, 5, 4));
            break;
        case ID_DATA_DELETE:
            p.setPen(QPen(QColor(200, 30, 30), 2.5));
            p.drawLine(3, 3, 13, 13);
            p.drawLine(13, 3, 3, 13);
            break;
        case ID_DATA_COPY:
            p.setBrush(Qt::white);
            p.drawRect(2, 2, 8, 9);
            p.setBrush(QColor(220, 230, 255));
            p.drawRect(6, 5, 8, 9);
            break;
        case ID_MOVIE:
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(1, 3, 14, 10);
            p.setBrush(Qt::white);
            for (int x = 2; x < 15; x += 3) {
                p.drawRect(x, 4, 1, 1);
                p.drawRect(x, 11, 1, 1);
            }
            p.setBrush(QColor(250, 200, 60));
            p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(11, 8), QPointF(6, 10)}));
            break;
        case ID_COLLECT_BOOK:
            p.setBrush(QColor(150, 40, 40));
            p.drawRect(3, 2, 10, 12);
            p.setBrush(QColor(240, 200, 60));
            p.drawEllipse(QPointF(8, 8), 3, 3);
            break;
        case ID_SETTINGS: {  // a cog
            p.setBrush(QColor(150, 150, 160));
            QPolygonF cog;
            // Sixteen points, 22.5 degrees apart, switch between radius 7 and 5 and so make eight
            // teeth.
            for (int i = 0; i < 16; ++i) {
                double r = (i % 2) ? 5.0 : 7.0, a = i * M_PI / 8;
                cog << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
            }
            p.drawPolygon(cog);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 8), 2, 2);
            break;
        }
        case ID_ARRANGE_TOP:
        case ID_ARRANGE_BOTTOM:
        case ID_ARRANGE_LEFT:
        case ID_ARRANGE_RIGHT: {
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 14, 14);
            p.setBrush(QColor(60, 100, 200));
            // The bar keeps one unit from the frame on its side: top covers y 2 to 5, bottom 11 to
            // 14, in a frame from 1 to 15.
            if (id == ID_ARRANGE_TOP) p.drawRect(2, 2, 12, 3);
            if (id == ID_ARRANGE_BOTTOM) p.drawRect(2, 11, 12, 3);
            if (id == ID_ARRANGE_LEFT) p.drawRect(2, 2, 3, 12);
            if (id == ID_ARRANGE_RIGHT) p.drawRect(11, 2, 3, 12);
            break;
        }
        case ID_ALL_DETAILED:
            p.setBrush(QColor(230, 240, 255));
            p.drawRect(1, 1, 14, 14);
            p.drawLine(3, 5, 12, 5);
            p.drawLine(3, 8, 12, 8);
            p.drawLine(3, 11, 12, 11);
            break;
        case ID_ALL_COMPACT:
            p.setBrush(QColor(230, 240, 255));
            p.drawRect(4, 5, 8, 6);
            p.drawLine(5, 8, 10, 8);
            break;
        case ID_MINIMIZE_ALL:
            p.setPen(QPen(ink, 2));
            p.drawLine(3, 12, 12, 12);
            break;
        case ID_HELP_INDEX: {
            p.setBrush(QColor(60, 140, 60));
            p.drawEllipse(QPointF(8, 8), 7, 7);
            QFont f("VL Gothic");
            // Sized in pixels, not points, so that the sign fits the image whatever the screen's
            // resolution.
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
            break;
        }
        default: break;
    }
    return img;
}

// Tiles behind the game windows: the logo, an old map, castle stones and the party's emblems.
QImage DrawBackground(int id) {
    constexpr int kSize = 128;
    QImage img(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y) {
        // Pixels are written straight into the rows before a painter is opened on the image. RGB32
        // has four bytes a pixel, which makes the cast to QRgb fit.
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kSize; ++x) {
            // Noise from 0 to 15, with the id as seed so that the tiles differ. The base colours
            // leave room for it: 196 + 15 = 211 stays within 255.
            int n = int(Hash(uint32_t(x), uint32_t(y), uint32_t(id)) & 15);
            switch (id) {
                case 241: row[x] = qRgb(196 + n, 170 + n, 120 + n / 2); break;  // parchment
                case 242: {                                                   // stones
                    // Stones are 64 wide and 32 high, every second course shifted by half a stone:
                    // at y = 10 the upright joints start at x = 0 and 64, at y = 40 at x = 32 and
                    // 96. The pattern repeats after 64 both ways, so the joints of neighbouring
                    // 128-pixel tiles meet.
                    int rowOfs = (y / 32) % 2 ? 32 : 0;
                    bool mortar = y % 32 < 2 || (x + rowOfs) % 64 < 2;
                    int v = mortar ? 70 : 120 + n;
                    row[x] = qRgb(v, v - 4, v - 12);
                    break;
                }
                case 243: row[x] = qRgb(36 + n / 2, 60 + n / 2, 44 + n / 2); break;  // meadow
                default: row[x] = qRgb(32 + n / 3, 40 + n / 3, 88 + n / 2); break;   // logo
            }
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("VL Gothic");
    switch (id) {
        case 241:
            p.setPen(QPen(QColor(120, 90, 50, 160), 1.5));
            p.drawLine(10, 100, 60, 70);
            p.drawLine(60, 70, 110, 90);
            p.drawEllipse(QPointF(60, 40), 14, 9);
            p.drawEllipse(QPointF(100, 30), 6, 10);
            break;
        case 243:
            p.setPen(Qt::NoPen);
            // Three columns and two rows, hues 60 apart: i = 4 lands at (64, 92) with hue 240.
            for (int i = 0; i < 6; ++i) {
                p.setBrush(QColor::fromHsv(i * 60, 120, 200));
                p.drawEllipse(QPointF(20 + (i % 3) * 44, 36 + (i / 3) * 56), 9, 9);
            }
            break;
        case 242: break;
        // Bitmap 158 ends up here, having no case of its own in either switch.
        default:
            f.setPixelSize(64);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(70, 80, 140));
            p.drawText(img.rect(), Qt::AlignCenter, "Q");
            break;
    }
    return img;
}

QImage DrawTitle() {
    QImage img(480, 360, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor(10, 20, 60));
    sky.setColorAt(0.6, QColor(70, 60, 130));
    sky.setColorAt(1, QColor(200, 120, 80));
    // A new QImage has undefined pixels, so the sky must cover the whole area before anything else
    // is drawn.
    p.fillRect(img.rect(), sky);
    // One hash serves column, row and opacity, and fixed inputs put the stars in the same places
    // at each drawing. Their y stays under 200, clear of the hills, whose curves do not rise above
    // y = 250.
    for (int i = 0; i < 60; ++i) {
        uint32_t h = Hash(uint32_t(i), 7, 223);
        p.setPen(QColor(255, 255, 230, 100 + int(h % 150)));
        p.drawPoint(int(h % 480), int((h >> 9) % 200));
    }
    QPainterPath hills;
    hills.moveTo(0, 360);
    hills.lineTo(0, 290);
    hills.cubicTo(120, 250, 200, 300, 300, 270);
    hills.cubicTo(380, 250, 430, 280, 480, 260);
    hills.lineTo(480, 360);
    p.fillPath(hills, QColor(20, 30, 40));
    QFont f("VL Gothic");
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    // The shadow goes first, 3 pixels right and down, so that the bright title covers it.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(QRect(3, 103, 480, 80), Qt::AlignCenter, QString::fromUtf8("クォルベーン"));
    p.setPen(QColor(250, 230, 160));
    p.drawText(QRect(0, 100, 480, 80), Qt::AlignCenter, QString::fromUtf8("クォルベーン"));
    f.setPixelSize(22);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(220, 220, 240));
    p.drawText(QRect(0, 180, 480, 40), Qt::AlignCenter, "Quorvane");
    return img;
}

QImage DrawIcon() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 60, 150));
    p.setPen(QPen(QColor(240, 210, 90), 2));
    p.drawEllipse(QPointF(16, 16), 14, 14);
    QFont f("VL Gothic");
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "Q");
    return img;
}

// Walk cursor k of 32: direction k % 8 (eighths of a turn clockwise from straight up on the
// screen) and animation phase k / 8, a pulse running along the arrow.
QImage DrawWalkCursor(int k) {
    // k = 13 gives direction 5, which is 225 degrees clockwise, and phase 1. A negative k would
    // give negative parts; WalkCursorImage checks the range before calling.
    int dir = k % 8, phase = k / 8;
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    double a = dir * M_PI / 4;
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(Arrow({16, 16}, a, 13, 7));
    double t = 8 - phase * 5.0;  // from tail to tip
    // t is the signed distance from the centre toward the tip: 8, 3, -2 and -7 for phases 0 to 3.
    // Sine and minus cosine give the direction Arrow turns to, so the dot stays on the arrow's
    // axis.
    QPointF dot(16 + t * std::sin(a), 16 - t * std::cos(a) * 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 40));
    p.drawEllipse(dot, 2.5, 2.5);
    p.end();
    return img;
}

}  // namespace

QImage ToolBarImage(int commandId) { return DrawToolImage(commandId); }

// The null image for an unknown id has width 0, from which ImageList makes an empty list.
QImage GameBitmap(int id) {
    switch (id) {
        case 158:
        case 241:
        case 242:
        case 243: return DrawBackground(id);
        case kBitmapTitle: return DrawTitle();
        // The picture strips are cut up by several windows: drawn once.
        case kBitmapItemIcons: {
            // A QImage shares its pixels until written to, so returning the kept strip costs
            // little, and a caller who paints on the copy leaves the strip intact.
            static const QImage strip = DrawItemIcons();
            return strip;
        }
        case kBitmapCommandImages: {
            static const QImage strip = DrawCommandImages();
            return strip;
        }
        default: return {};
    }
}

QCursor GameCursor(int id) {
    if (id == kCursorClickWait) return DrawClickWaitCursor();
    if (id < kFirstWalkCursor || id >= kFirstWalkCursor + kWalkCursorCount) return Qt::ArrowCursor;
    return WalkCursorFromImage(WalkCursorImage(id - kFirstWalkCursor));
}

QImage WalkCursorImage(int k) { return k >= 0 && k < kWalkCursorCount ? DrawWalkCursor(k) : QImage(); }

QCursor WalkCursorFromImage(const QImage& image) {
    // QPixmap needs a QGuiApplication, which the plain QImage from WalkCursorImage does not. The
    // one hot spot constant serves for both x and y.
    return QCursor(QPixmap::fromImage(image), kWalkCursorHotSpot, kWalkCursorHotSpot);
}

std::vector<QIcon> ImageList(int bitmapId, int cellWidth) {
    const QImage strip = GameBitmap(bitmapId);
    std::vector<QIcon> icons;
    // A width of 0 would never advance x, and the loop below would not end.
    if (cellWidth <= 0) return icons;
    // Whole cells only: a strip 50 wide in cells of 16 gives icons at 0, 16 and 32, and the last 2
    // columns are dropped.
    for (int x = 0; x + cellWidth <= strip.width(); x += cellWidth) {
        QPixmap pm = QPixmap::fromImage(strip.copy(x, 0, cellWidth, strip.height()));
        // The match is exact, so a pixel even slightly off the mask colour stays visible.
        pm.setMask(pm.createMaskFromColor(QColor(QRgb(kImageMaskColour))));
        icons.emplace_back(pm);
    }
    return icons;
}

QIcon GameIcon(int id) {
    if (id != kIdTitle) return {};
    // Every game window carries it: drawn once.
    static const QImage image = DrawIcon();
    // The drawing is kept as a QImage, and the pixmap is made anew at each call.
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace qv::res
