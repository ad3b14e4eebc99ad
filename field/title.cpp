// The title screen: a picture with five drifting sprites in front of and behind it, and a
// palette that breathes.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/pak.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/party_display.h"
#include "field/state.h"
#include "field/view_caption.h"
#include "platform/bmp8.h"
#include "platform/rand.h"

namespace qv {

namespace {

constexpr int kPictureWidth = 640, kPictureHeight = 400;
// A sheet holds 1440 / 90 = 16 frames, one above the other.
constexpr int kSheetWidth = 60, kSheetHeight = 1440;
constexpr int kFrameHeight = 90;
constexpr size_t kFrameBytes = size_t(kSheetWidth) * kFrameHeight;  // 5400
constexpr int kSheets = 6;
constexpr int kSprites = 5;
constexpr int kSparkleSheet = 5;

// Layer 0 is drawn over the picture and drifts twice as fast as layer 1, which is drawn under it.
// While sparkle is above 0 it counts down the frames of the sparkle animation.
struct TitleSprite {
    int32_t x = 0, y = 0, layer = 0, sparkle = 0;
};

struct TitleState {
    bool loaded = false;
    MemBlock picture;
    std::array<MemBlock, kSheets> sheets;
    std::array<TitleSprite, kSprites> sprites;
    int32_t phase = 0;
    int32_t motion = 0;
    int32_t pulseLevel = 5100;
    int32_t pulseStep = -1;
};

TitleState& Title() {
    // Called before t is built. Function statics are destroyed in reverse order of construction,
    // so whatever this call constructs outlives the blocks that t releases at exit.
    [[maybe_unused]] static const size_t tableFirst = MemSize(0);
    static TitleState t;
    return t;
}

// A full-screen picture or sprite sheet; what the file lacks stays zero.
void ReadTitleBitmap(std::string_view path, MemBlock& block, int width, int height) {
    // Cleared first, so an empty path or an unreadable file gives a fully transparent image.
    std::memset(block.Data(), 0, block.Size());
    if (path.empty()) return;
    auto bytes = PakReadWhole(path);
    if (!bytes) return;
    platform::ReadBmp8Into(*bytes, platform::Surface8{width, height, width, block.Data()});
    // Moves the colours up by 10 but keeps 0, which the drawing code treats as transparent: 5
    // becomes 15, 0 stays 0.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        if (block.Data()[i]) block.Data()[i] = uint8_t(block.Data()[i] + 10);
}

void PlaceSprite(TitleSprite& s, int32_t y) {
    // 0 to 579, so the 60-pixel frame ends within the 640-pixel picture.
    s.x = platform::Rand() % 5800 / 10;
    s.y = y;
    s.layer = platform::Rand() % 20 / 10;
    s.sparkle = 0;
}

// Copies the non-zero bytes of a 60 x 90 frame to (x, y) of the colour buffer, rows limited to the picture.
void DrawFrame(const uint8_t* frame, int x, int y) {
    const auto& c = gFieldBuffers.color;
    // Clipped once, then each row is a select the compiler copies many pixels at a time.
    const int rowBegin = std::max(0, -y), rowEnd = std::min({kFrameHeight, kPictureHeight - y, c.height - y});
    const int colBegin = std::max(0, -x), colEnd = std::min(kSheetWidth, c.width - x);
    for (int row = rowBegin; row < rowEnd; ++row) {
        const uint8_t* src = frame + size_t(row) * kSheetWidth;
        uint8_t* dst = c.Row(y + row);
        for (int col = colBegin; col < colEnd; ++col) dst[x + col] = src[col] ? src[col] : dst[x + col];
    }
}

void DrawSprites(int layer, int frame) {
    auto& t = Title();
    for (int i = 0; i < kSprites; ++i) {
        const TitleSprite& s = t.sprites[size_t(i)];
        if (s.layer != layer) continue;
        DrawFrame(t.sheets[size_t(i)].Data() + size_t(frame) * kFrameBytes, s.x, s.y);
        // The count runs down while the frames run up: 15 shows frame 0, and 1 shows frame 14.
        if (s.sparkle) DrawFrame(t.sheets[kSparkleSheet].Data() + size_t(15 - s.sparkle) * kFrameBytes, s.x, s.y);
    }
}

void EnterTitle() {
    auto& t = Title();
    t.loaded = true;
    // Blocks are allocated only when none is held; UnloadTitleScreen gives them back.
    if (!t.picture) t.picture = MemBlock(size_t(kPictureWidth) * kPictureHeight);
    for (auto& s : t.sheets)
        if (!s) s = MemBlock(size_t(kSheetWidth) * kSheetHeight);
    ReadTitleBitmap(BitmapList.Name(0), t.picture, kPictureWidth, kPictureHeight);
    for (int k = 0; k < kSheets; ++k) ReadTitleBitmap(BitmapList.Name(k + 1), t.sheets[size_t(k)], kSheetWidth, kSheetHeight);
    FieldViewSetPictureMode(true);
    FieldViewClearScreen();
    FieldViewPresent();
    FieldViewSetCaption("\x83\x81\x83\x43\x83\x93");  // メイン, whatever map it last named
    FieldViewShow();
    HideParameterWindows();
    ShowPartyWindow(false);
    for (auto& s : t.sprites) {
        s.x = platform::Rand() % 5800 / 10;
        // -90 to 399, from just above the screen to the picture's last row.
        s.y = platform::Rand() % 4900 / 10 - 90;
        s.layer = platform::Rand() % 20 / 10;
        s.sparkle = 0;
    }
    t.motion = 0;
}

}  // namespace

bool UnloadTitleScreen() {
    auto& t = Title();
    if (!t.loaded) return false;
    t.loaded = false;
    t.picture.Reset();
    for (auto& s : t.sheets) s.Reset();
    return true;
}

void TitleScreenTick() {
    auto& t = Title();
    if (!t.loaded) {
        EnterTitle();
        return;
    }
    // Phase wraps at 4096, which gives 16 frames of 256 clock units each.
    t.phase = int32_t((uint32_t(t.phase) + TickFrameClock()) & 4095);
    const int frame = t.phase >> 8;
    const auto& c = gFieldBuffers.color;
    if (t.picture && c.pixels && c.width >= kFieldBufferWidth && c.height >= kFieldBufferHeight) {
        // Back to front: cleared buffer, layer 1 sprites, the picture, whose zero pixels let them
        // show through, then layer 0 sprites.
        for (int y = 0; y < kFieldBufferHeight; ++y) std::memset(c.Row(y), 0, size_t(kFieldBufferWidth));
        DrawSprites(1, frame);
        for (int y = 0; y < kPictureHeight; ++y) {
            const uint8_t* src = t.picture.Data() + size_t(y) * kPictureWidth;
            uint8_t* dst = c.Row(y);
            // Written as a select, so the compiler copies many pixels at a time.
            for (int x = 0; x < kPictureWidth; ++x) dst[x] = src[x] ? src[x] : dst[x];
        }
        DrawSprites(0, frame);
        t.motion += int32_t(GetFrameDelta());
        for (auto& s : t.sprites) {
            // Whole steps of 16 units: 40 units move layer 0 up by 4 pixels and layer 1 by 2. The
            // remainder, 8, is kept after the loop, once all sprites have used the same value.
            s.y -= (s.layer == 0 ? 2 : 1) * (t.motion / 16);
            // A sprite at rest starts a sparkle on about one tick in 500, since rolls 0 to 9 of
            // 5000 divide to 0; it then lasts 15 ticks.
            if (s.sparkle)
                --s.sparkle;
            else if (platform::Rand() % 5000 / 10 == 0)
                s.sparkle = 15;
            // Below -90 the whole frame has left at the top, so the sprite re-enters at the bottom
            // with a new x and layer.
            if (s.y < -90) PlaceSprite(s, 399);
        }
        t.motion %= 16;
        FieldViewPresent();
    }
    // The level swings between 5100 and 2560, turning at each end, so the last blend argument runs
    // from 256 - 255 = 1 to 256 - 128 = 128 and back.
    t.pulseLevel += int32_t(GetFrameDelta()) * t.pulseStep;
    if (t.pulseLevel < 2560) t.pulseLevel = 2560, t.pulseStep = 1;
    if (t.pulseLevel > 5100) t.pulseLevel = 5100, t.pulseStep = -1;
    FieldViewSetPaletteBlend(1, 1, 1, 256 - t.pulseLevel / 20);
    // The result is dropped, but the call still moves the random sequence on by one each tick.
    platform::Rand();
}

}  // namespace qv
