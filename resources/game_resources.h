#pragma once
// The game program's resources, keyed by the ids the game uses: strings, the frame menu and its
// accelerators, the tool bar strip, cursors, icons and bitmaps. Everything is drawn here in code.
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::res {

inline constexpr int kIdTitle = 128;          // "クォルベーン", also the frame's menu/icon/tool bar id
inline constexpr int kIdAppTitle = 57344;     // "Quorvane", the message box caption
inline constexpr int kBitmapBackDefault = 158;
inline constexpr int kBitmapTitle = 223;
inline constexpr int kFirstWalkCursor = 187;  // 187 to 218
inline constexpr int kWalkCursorCount = 32;
// Bitmap 227: items at icon number - 1; 11/12 a member (item mode) open and closed, 14/15 the
// trash (normal, selected), 17/18 a member in magic mode (normal, selected), 18 + g spell
// group g (1..9).
inline constexpr int kBitmapItemIcons = 227;
inline constexpr int kItemIconWidth = 18;
inline constexpr int kItemIconHeight = 16;
inline constexpr int kItemIconCount = 36;
inline constexpr int kCursorClickWait = 234;
inline constexpr int kBitmapCommandImages = 237;  // cells kCommandImageWidth wide
inline constexpr int kCommandImageWidth = 18;
inline constexpr int kCommandImageHeight = 16;
inline constexpr int kCommandImageCount = 8;  // commands 0..4, group open 5 and closed 6, battler 7
inline constexpr uint32_t kImageMaskColour = 0xFF00FF;  // transparent in both strips

// Command ids of the frame.
inline constexpr int ID_NEW_GAME = 32794;
inline constexpr int ID_LOAD_GAME = 32792;
inline constexpr int ID_DATA_DELETE = 32798;
inline constexpr int ID_DATA_COPY = 32796;
inline constexpr int ID_MOVIE = 32797;
inline constexpr int ID_COLLECT_BOOK = 32807;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_SETTINGS = 32776;
inline constexpr int ID_DEBUG_SCENARIO = 32789;
inline constexpr int ID_DEBUG_GLOBAL = 32790;
inline constexpr int ID_DEBUG_ITEM = 32791;
inline constexpr int ID_DEBUG_NO_ENCOUNTERS = 32808;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE = 57651;
inline constexpr int ID_ARRANGE_TOP = 32799;
inline constexpr int ID_ARRANGE_BOTTOM = 32800;
inline constexpr int ID_ARRANGE_LEFT = 32801;
inline constexpr int ID_ARRANGE_RIGHT = 32802;
inline constexpr int ID_ALL_DETAILED = 32805;
inline constexpr int ID_ALL_COMPACT = 32804;
inline constexpr int ID_MINIMIZE_ALL = 32806;
inline constexpr int ID_HELP_INDEX = 57666;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_ITEM_ADD = 1291;  // the item editor's buttons, reached by accelerator
inline constexpr int ID_ITEM_DEL = 1292;

// A string resource as UTF-8; empty when there is none.
std::string_view GameString(int id);
// The part of a command's string before its line break: the status bar prompt.
std::string_view CommandPrompt(int id);
// The part after the line break: the tool tip.
std::string_view CommandToolTip(int id);

struct MenuItem {
    int id;            // 0 is a separator
    const char* text;  // UTF-8
};
struct MenuPopup {
    const char* text;
    std::span<const MenuItem> items;
};
// Menu resource 128 as stored: five popups, the debug popup third.
std::span<const MenuPopup> FrameMenu();

// The 22 tool bar entries, 0 a separator.
std::span<const int> ToolBarButtons();
// The image of a tool bar command, 16 x 16, from the strip of bitmap 128.
QImage ToolBarImage(int commandId);

struct Accelerator {
    QKeySequence key;
    int command;
};
std::span<const Accelerator> FrameAccelerators();

// Bitmaps 158, 241, 242, 243 (backgrounds), 223 (title), 227 and 237 (item and command
// pictures); a null image for any other id.
QImage GameBitmap(int id);
// Cursors 187 to 218 and 234; the arrow for any other id.
QCursor GameCursor(int id);
// Walk cursor k of kWalkCursorCount as a picture, its hot spot at (kWalkCursorHotSpot,
// kWalkCursorHotSpot). It touches no window or font, so any thread may draw it.
inline constexpr int kWalkCursorHotSpot = 16;
QImage WalkCursorImage(int k);
// A walk cursor made from its picture (game thread only, as every cursor).
QCursor WalkCursorFromImage(const QImage& image);
QIcon GameIcon(int id);
// A picture strip cut into cells cellWidth pixels wide, its mask colour transparent: the image
// lists of the item and command pictures.
std::vector<QIcon> ImageList(int bitmapId, int cellWidth);

}  // namespace qv::res
