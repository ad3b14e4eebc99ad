/*
 * Builds coin book pages as 8-bit pixel buffers and blends one page into another. ComposePage
 * reads both pictures through ReadPagePicture and asks the item counts which coins to paint.
 * DissolveStep then moves a finished page into a shown buffer one sixteenth at a time. No state is
 * kept here between calls.
 */
#include "field/book_page.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/pak.h"
#include "field/variables.h"
#include "platform/bmp8.h"

namespace qv {
namespace {

// An 8-bit 640 x 400 picture, made top-down; a picture that is not whole is no page.
std::optional<std::vector<uint8_t>> ReadPagePicture(const char* nameFormat, int page) {
    char name[32];
    std::snprintf(name, sizeof name, nameFormat, page);
    auto bytes = PakReadWhole(name);
    if (!bytes) return std::nullopt;
    auto bmp = platform::ReadBmp8(*bytes);
    if (!bmp) return std::nullopt;
    // A smaller picture is padded with index 0 on the right and below, and a larger one is cropped
    // there.
    std::vector<uint8_t> px(kBookPixels, 0);
    const int w = std::min(bmp->width, kBookWidth), h = std::min(bmp->height, kBookHeight);
    for (int row = 0; row < h; ++row)
        std::copy_n(bmp->pixels.begin() + ptrdiff_t(row) * bmp->width, w, px.begin() + ptrdiff_t(row) * kBookWidth);
    return px;
}

}  // namespace

CoinCell BookCoinCell(int k) {
    // The last coin leaves the grid for a 200-pixel square; the others fill four columns, so k = 6
    // lands in column 2, row 1, at (165, 90).
    if (k == 19) return {370, 50, 200};
    return {15 + 75 * (k % 4), 15 + 75 * (k / 4), 75};
}

int BookPageFromFlag() {
    return std::clamp(GetFlag(kFlagCollectPosition) / kCoinsPerPage, 0, kBookPages - 1);
}

bool ComposePage(std::span<uint8_t> dest, int page) {
    if (page < 0 || page >= kBookPages || dest.size() < kBookPixels) return false;
    auto back = ReadPagePicture("FACE\\BOOK_%02d.BMP", page);
    if (!back) return false;
    std::copy(back->begin(), back->end(), dest.begin());
    auto coins = ReadPagePicture("FACE\\COIN_%02d.BMP", page);
    if (coins) {
        for (int k = 0; k < kCoinsPerPage; ++k) {
            // Coin 5 of page 2 is item 7800 + 40 + 5 = 7845.
            if (GetItemCount(kFirstCoinItem + kCoinsPerPage * page + k) == 0) continue;
            const CoinCell c = BookCoinCell(k);
            for (int y = c.y; y < c.y + c.size; ++y)
                for (int x = c.x; x < c.x + c.size; ++x) {
                    const size_t i = size_t(y) * kBookWidth + size_t(x);
                    // Index 0 is the see-through colour, so this test must run before the shift by
                    // 10 below.
                    if ((*coins)[i] != 0) dest[i] = (*coins)[i];
                }
        }
    }
    for (size_t i = 0; i < kBookPixels; ++i) dest[i] = uint8_t(dest[i] + 10);
    return coins.has_value();
}

void DissolveStep(std::span<uint8_t> shown, std::span<const uint8_t> next, int step) {
    if (shown.size() < kBookPixels || next.size() < kBookPixels) return;
    // The sixteen steps touch separate pixels, so together they copy the whole page in any order;
    // step 3 on row 14 starts at x = 17 mod 16 = 1.
    for (int y = 0; y < kBookHeight; ++y)
        for (int x = (step + y) % kDissolveSteps; x < kBookWidth; x += kDissolveSteps)
            shown[size_t(y) * kBookWidth + size_t(x)] = next[size_t(y) * kBookWidth + size_t(x)];
}

int DissolveStepAt(bool forward, int i) { return forward ? kDissolveSteps - 1 - i : i; }

}  // namespace qv
