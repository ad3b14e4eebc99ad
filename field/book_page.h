#pragma once
// The collect book's pages: ten pages of twenty coins, items 7800 to 7999. A page is its
// background picture with every owned coin laid over it from the page's coin picture.
#include <cstdint>
#include <span>

#include "platform/surface8.h"

namespace qv {

inline constexpr int kBookWidth = 640;
inline constexpr int kBookHeight = 400;
inline constexpr size_t kBookPixels = size_t(kBookWidth) * kBookHeight;
inline constexpr int kBookPages = 10;
inline constexpr int kCoinsPerPage = 20;
inline constexpr int kFirstCoinItem = 7800;
inline constexpr int kBookColours = 144;  // page pixels use palette entries 10..153
inline constexpr int kDissolveSteps = 16;

struct CoinCell {
    int x, y, size;
};
// Cell k (0..19) of a page.
CoinCell BookCoinCell(int k);

// The page that flag 8181 points at (the flag is set to that page's first coin).
int BookPageFromFlag();

// Composes page p (0..9) into a 640 x 400 buffer. False with the buffer unchanged when the
// background cannot be read; false with the background alone (+10) when the coin picture
// cannot be read; a page outside 0..9 is refused.
bool ComposePage(std::span<uint8_t> dest, int page);

// Step s of a dissolve: the pixels of `next` with x mod 16 = (s + y) mod 16 into `shown`.
void DissolveStep(std::span<uint8_t> shown, std::span<const uint8_t> next, int step);
// The order of the steps: forward turns run 15 down to 0, backward 0 up to 15.
int DissolveStepAt(bool forward, int i);

}  // namespace qv
