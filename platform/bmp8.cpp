#include "platform/bmp8.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_reader.h"

namespace qv::platform {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1;
constexpr size_t kFileHeader = 14;

struct Header {
    int width = 0, height = 0;
    bool topDown = false;
    uint32_t compression = 0;
    uint32_t pixelOffset = 0;
};

// Reads the headers and the colour table. nullopt for anything but an 8-bit picture.
std::optional<Header> ReadHeader(std::span<const uint8_t> file, Bmp8& bmp) {
    ByteReader r(file);
    if (r.U16() != 0x4D42) return std::nullopt;  // "BM"
    r.Skip(8);                                   // file size and reserved words: not trusted
    Header h;
    h.pixelOffset = r.U32();
    const uint32_t infoSize = r.U32();
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    uint32_t colorsUsed = 0;
    size_t entryBytes = 4;
    if (infoSize == 12) {  // the old core header: 16-bit sides, three-byte colours
        width = r.U16();
        height = int16_t(r.U16());
        r.U16();
        bits = r.U16();
        entryBytes = 3;
    } else if (infoSize >= 40) {
        width = r.I32();
        height = r.I32();
        r.U16();  // planes
        bits = r.U16();
        h.compression = r.U32();
        r.Skip(12);  // image size, resolution
        colorsUsed = r.U32();
    } else {
        return std::nullopt;
    }
    if (!r.Ok() || bits != 8) return std::nullopt;
    if (h.compression != kRgb && h.compression != kRle8) return std::nullopt;
    h.topDown = height < 0;
    if (h.topDown && h.compression != kRgb) return std::nullopt;  // RLE is bottom-up only
    const int64_t absHeight = height < 0 ? -int64_t(height) : height;
    if (width <= 0 || absHeight == 0 || width > kBmpMaxSide || absHeight > kBmpMaxSide)
        return std::nullopt;
    h.width = width;
    h.height = int(absHeight);

    // The colour table follows the info header, whatever its size; a count of 0 means all 256.
    const size_t count = colorsUsed == 0 || colorsUsed > 256 ? 256 : colorsUsed;
    const size_t tableStart = kFileHeader + infoSize;
    size_t present = 0;
    if (tableStart < file.size()) present = std::min(count, (file.size() - tableStart) / entryBytes);
    // Entries that would lie in the pixels are not colours.
    if (h.pixelOffset >= tableStart)
        present = std::min(present, (h.pixelOffset - tableStart) / entryBytes);
    for (size_t i = 0; i < present; ++i) {
        const uint8_t* e = file.data() + tableStart + i * entryBytes;
        std::memcpy(bmp.colors.data() + 4 * i, e, 3);
    }
    bmp.colorCount = int(present);
    bmp.width = h.width;
    bmp.height = h.height;
    bmp.compressed = h.compression == kRle8;
    return h;
}

// Where decoded pixels go: picture row y (from the top) lands on row y of the target, and
// whatever falls outside the target is dropped.
struct Target {
    uint8_t* pixels;
    int width, height;
    size_t pitch;
    void Put(int x, int y, uint8_t v) const {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[size_t(y) * pitch + size_t(x)] = v;
    }
    void PutRow(int y, const uint8_t* src, size_t n) const {
        if (y < 0 || y >= height) return;
        std::memcpy(pixels + size_t(y) * pitch, src, std::min(n, size_t(width)));
    }
};

// Picture row (from the top) of stored row k (from the file's start).
int PictureRow(const Header& h, int storedRow) { return h.topDown ? storedRow : h.height - 1 - storedRow; }

// Uncompressed rows, padded to four bytes; a row cut short by the file's end is read as far
// as it goes.
void ReadRows(std::span<const uint8_t> file, const Header& h, const Target& out) {
    if (h.pixelOffset > file.size()) return;
    const size_t stride = (size_t(h.width) + 3) & ~size_t(3);
    const size_t available = file.size() - h.pixelOffset;
    for (int k = 0; k < h.height; ++k) {
        const size_t start = size_t(k) * stride;
        if (start >= available) break;
        const size_t n = std::min<size_t>(size_t(h.width), available - start);
        out.PutRow(PictureRow(h, k), file.data() + h.pixelOffset + start, n);
    }
}

// RLE8: runs, literal stretches, end of line, end of picture, and deltas. True when the
// stream reaches its end-of-picture mark (or the last row) inside the file.
bool ReadRle8(std::span<const uint8_t> file, const Header& h, const Target& out) {
    if (h.pixelOffset > file.size()) return false;
    ByteReader r(file.subspan(h.pixelOffset));
    int x = 0, k = 0;  // column and stored row (bottom first)
    auto put = [&](uint8_t v) {
        if (x < h.width) out.Put(x, PictureRow(h, k), v);
        ++x;
    };
    while (r.Remaining() >= 2) {
        const uint8_t count = r.U8();
        const uint8_t value = r.U8();
        if (count > 0) {
            for (int i = 0; i < count && x < h.width; ++i) put(value);
        } else if (value == 0) {  // end of line
            x = 0;
            ++k;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // delta
            if (r.Remaining() < 2) return false;
            x += r.U8();
            k += r.U8();
        } else {  // literal stretch, padded to a whole word
            if (r.Remaining() < value) return false;
            for (int i = 0; i < value; ++i) put(r.U8());
            if (value & 1) r.Skip(1);
        }
        if (k >= h.height) return true;
    }
    return false;
}

}  // namespace

std::optional<Bmp8> ReadBmp8(std::span<const uint8_t> file) {
    Bmp8 bmp;
    auto h = ReadHeader(file, bmp);
    if (!h) return std::nullopt;
    // Uncompressed pixels must all be there before anything is allocated for them.
    if (h->compression == kRgb) {
        const uint64_t stride = (uint64_t(h->width) + 3) & ~uint64_t(3);
        const uint64_t last = stride * uint64_t(h->height - 1) + uint64_t(h->width);
        if (h->pixelOffset > file.size() || file.size() - h->pixelOffset < last) return std::nullopt;
    } else if (h->pixelOffset >= file.size()) {
        return std::nullopt;
    }
    bmp.pixels.assign(size_t(h->width) * size_t(h->height), 0);
    const Target all{bmp.pixels.data(), h->width, h->height, size_t(h->width)};
    if (h->compression == kRgb) ReadRows(file, *h, all);
    else if (!ReadRle8(file, *h, all)) return std::nullopt;
    return bmp;
}

bool ReadBmp8Into(std::span<const uint8_t> file, const Surface8& image) {
    Bmp8 bmp;
    auto h = ReadHeader(file, bmp);
    if (!h) return false;
    // Decoded straight into the image, so a lying header never costs more than the image.
    const Target target{image.pixels, image.width, image.height, size_t(image.pitch)};
    if (h->compression == kRgb) ReadRows(file, *h, target);
    else ReadRle8(file, *h, target);
    return true;
}

}  // namespace qv::platform
