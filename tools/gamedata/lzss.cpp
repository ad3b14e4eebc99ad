/*
 * Compresses bytes greedily into groups of eight items behind one flag byte, each item a literal
 * or a two-byte reference into the last 4095 bytes. Positions with the same three-byte hash are
 * chained newest first through head and prev, and the encoder takes the longest match it finds on
 * the chain. Each position is entered only after it has been encoded, so a search never meets the
 * current position or a later one. Empty input gives empty output.
 */
#include "tools/gamedata/lzss.h"

#include <algorithm>

#include "engine/pak.h"

namespace qv::gamedata {
namespace {

constexpr size_t kHashBits = 15;
constexpr size_t kMaxChain = 256;
// A distance of 4096 would name the very ring slot that is about to be written, so 4095 is the
// furthest usable one.
constexpr size_t kMaxDistance = kLzssRingSize - 1;
constexpr int32_t kNone = -1;

uint32_t Hash3(const uint8_t* p) {
    return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

}  // namespace

std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data) {
    // The ring starts as 4096 zeros, so the data is matched against a zero history too.
    // Buffer index b lives at ring position (b - 18) mod 4096: the data starts at 4078.
    constexpr size_t kHistory = kLzssRingSize;
    constexpr size_t kRingShift = kLzssRingSize - kLzssRingStart;
    std::vector<uint8_t> buf(kHistory + data.size(), 0);
    std::copy(data.begin(), data.end(), buf.begin() + kHistory);

    std::vector<int32_t> head(size_t(1) << kHashBits, kNone);
    std::vector<int32_t> prev(buf.size(), kNone);
    auto insert = [&](size_t pos) {
        // The hash reads three bytes, so the last two positions of the buffer are never entered.
        if (pos + 2 >= buf.size()) return;
        uint32_t h = Hash3(&buf[pos]);
        prev[pos] = head[h];
        head[h] = int32_t(pos);
    };
    // This has to follow the copy of the data: the hashes of the last two history positions
    // already take in its first bytes.
    for (size_t pos = 0; pos < kHistory; ++pos) insert(pos);

    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 8 + 1);
    size_t flagAt = 0;
    int items = 8;
    size_t cur = kHistory;
    while (cur < buf.size()) {
        // Starting items at 8 makes the first pass open a group. flagAt is an index, not a
        // pointer, because out may reallocate.
        if (items == 8) {
            flagAt = out.size();
            out.push_back(0);
            items = 0;
        }
        size_t left = buf.size() - cur;
        size_t bestLen = 0, bestPos = 0;
        if (left >= kLzssMinMatch) {
            size_t maxLen = std::min(left, kLzssMaxMatch);
            int32_t cand = head[Hash3(&buf[cur])];
            for (size_t depth = 0; cand != kNone && depth < kMaxChain; ++depth) {
                size_t c = size_t(cand);
                // The chain runs from near to far, so everything after the first candidate out of
                // range is out of range too.
                if (cur - c > kMaxDistance) break;
                size_t len = 0;
                while (len < maxLen && buf[c + len] == buf[cur + len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestPos = c;
                    if (len == maxLen) break;
                }
                cand = prev[c];
            }
        }
        if (bestLen >= kLzssMinMatch) {
            // Unsigned wrap plus the mask also handles positions below 18: buffer index 0 gives
            // ring position 4078.
            size_t p = (bestPos - kRingShift) & (kLzssRingSize - 1);
            out.push_back(uint8_t(p & 0xFF));
            // The high four position bits share this byte with the length less 3: position 0xABC
            // with length 5 is stored as BC A2.
            out.push_back(uint8_t(((p >> 4) & 0xF0) | (bestLen - kLzssMinMatch)));
            for (size_t k = 0; k < bestLen; ++k) insert(cur + k);
            cur += bestLen;
        } else {
            // A set bit marks a literal, lowest bit first; references leave their bit 0.
            out[flagAt] |= uint8_t(1u << items);
            out.push_back(buf[cur]);
            insert(cur);
            ++cur;
        }
        ++items;
    }
    return out;
}

}  // namespace qv::gamedata
