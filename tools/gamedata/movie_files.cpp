/*
 * Builds an AVI file in memory, with RLE8 pictures and optional 16-bit PCM sound, and draws and
 * synthesises the sample opening movie that the build functions write to disk. WriteAvi codes
 * every frame first, because the headers need the largest coded size, and then writes the headers,
 * the interleaved picture and sound chunks and the index through Riff. Chunks nest, so each
 * position that Riff::Open returns goes back to Close, inner chunks before outer ones. A separate
 * command sends a message to the running game's window.
 */
#include "tools/gamedata/movie_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/gamedata/game_build.h"
#include "tools/gamedata/model_files.h"
#include "platform/single_instance.h"

namespace qv::gamedata {
namespace {

// A growing byte buffer in little-endian order. Open writes a size of 0 as a placeholder, and
// Close fills it in once the contents are known.
class Riff {
public:
    void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    }
    void U16(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    void Bytes(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
    // Opens a chunk (or a list with its type); returns where its size goes.
    size_t Open(const char* tag, const char* listType = nullptr) {
        Tag(tag);
        size_t at = b.size();
        U32(0);
        if (listType) Tag(listType);
        return at;
    }
    void Close(size_t at) {
        // Counts from just after the size field, so a list's type is included. The padding byte
        // below keeps the next chunk at an even position and is not counted: 5 bytes of contents
        // give size 5 and one zero after them. The enclosing chunk's size does include it.
        const uint32_t size = uint32_t(b.size() - at - 4);
        for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(size >> (8 * k));
        if (b.size() & 1) b.push_back(0);
    }
    std::vector<uint8_t> b;
};

struct IndexEntry {
    const char* tag;
    uint32_t flags, offset, size;
};

}  // namespace

std::vector<uint8_t> EncodeRle8(int width, int height, const std::vector<uint8_t>& topDown) {
    std::vector<uint8_t> out;
    // The format starts with the bottom row, so row 0 comes last and ends the picture.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = topDown.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            // A run count is one byte, so 320 equal pixels become runs of 255 and 65. A single
            // pixel also takes a pair, since no literal runs are written.
            int n = 1;
            while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
            out.push_back(uint8_t(n));
            out.push_back(row[x]);
            x += n;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of the row, or of the picture
    }
    return out;
}

std::vector<uint8_t> WriteAvi(const AviMovie& m) {
    const uint32_t frames = uint32_t(m.frames.size());
    const uint16_t blockAlign = uint16_t(2 * m.soundChannels);
    // Channels are interleaved, so stereo has half as many sound frames as samples. The max avoids
    // a division by zero.
    const uint32_t soundFrames = uint32_t(m.sound.size() / std::max<uint16_t>(m.soundChannels, 1));
    const bool hasSound = soundFrames > 0;
    std::vector<std::vector<uint8_t>> coded;
    uint32_t largest = 0;
    for (const auto& f : m.frames) {
        coded.push_back(EncodeRle8(m.width, m.height, f));
        largest = std::max(largest, uint32_t(coded.back().size()));
    }

    Riff r;
    const size_t riff = r.Open("RIFF", "AVI ");
    const size_t hdrl = r.Open("LIST", "hdrl");
    const size_t avih = r.Open("avih");
    // Microseconds per frame: 100000 at 10 frames a second.
    r.U32(1000000 / std::max<uint32_t>(m.framesPerSecond, 1));
    r.U32(0);
    r.U32(0);
    r.U32(0x10);  // has an index
    r.U32(frames);
    r.U32(0);
    r.U32(hasSound ? 2 : 1);
    r.U32(largest);
    r.U32(uint32_t(m.width));
    r.U32(uint32_t(m.height));
    for (int k = 0; k < 4; ++k) r.U32(0);
    r.Close(avih);

    const size_t vstrl = r.Open("LIST", "strl");
    const size_t vstrh = r.Open("strh");
    r.Tag("vids");
    r.U32(1);  // handler: RLE8
    r.U32(0);
    r.U32(0);
    r.U32(0);
    r.U32(1);
    r.U32(m.framesPerSecond);
    r.U32(0);
    r.U32(frames);
    r.U32(largest);
    r.U32(0xFFFFFFFF);
    r.U32(0);
    r.U16(0);
    r.U16(0);
    r.U16(uint16_t(m.width));
    r.U16(uint16_t(m.height));
    r.Close(vstrh);
    const size_t vstrf = r.Open("strf");
    r.U32(40);
    r.U32(uint32_t(m.width));
    // A positive height means bottom-up rows, the order EncodeRle8 writes.
    r.U32(uint32_t(m.height));
    r.U16(1);
    r.U16(8);
    r.U32(1);  // BI_RLE8
    r.U32(largest);
    r.U32(0);
    r.U32(0);
    r.U32(256);
    r.U32(0);
    for (uint32_t c : m.colours) {
        // Colours are 0xRRGGBB, and the low byte goes first, which gives the blue, green, red,
        // zero order of a bitmap colour table.
        const uint8_t q[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        r.Bytes(q, 4);
    }
    r.Close(vstrf);
    r.Close(vstrl);

    if (hasSound) {
        const size_t astrl = r.Open("LIST", "strl");
        const size_t astrh = r.Open("strh");
        r.Tag("auds");
        r.U32(0);
        r.U32(0);
        r.U32(0);
        r.U32(0);
        r.U32(1);
        r.U32(m.soundRate);
        r.U32(0);
        r.U32(soundFrames);
        r.U32(m.soundRate * blockAlign);
        r.U32(0xFFFFFFFF);
        // Each sound frame has this fixed size; the picture stream gives 0 in this field, because
        // its coded frames vary.
        r.U32(blockAlign);
        for (int k = 0; k < 4; ++k) r.U16(0);
        r.Close(astrh);
        const size_t astrf = r.Open("strf");
        r.U16(1);
        r.U16(m.soundChannels);
        r.U32(m.soundRate);
        r.U32(m.soundRate * blockAlign);
        r.U16(blockAlign);
        r.U16(16);
        r.U16(0);
        r.Close(astrf);
        r.Close(astrl);
    }
    r.Close(hdrl);

    std::vector<IndexEntry> index;
    const size_t movi = r.Open("LIST", "movi");
    const size_t moviBase = movi;  // index offsets count from the "movi" type
    uint32_t soundDone = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        const size_t at = r.Open("00dc");
        r.Bytes(coded[f].data(), coded[f].size());
        index.push_back({"00dc", 0x10, uint32_t(at - 4 - moviBase), uint32_t(coded[f].size())});
        r.Close(at);
        // The sound up to the end of this frame.
        const uint32_t until = f + 1 == frames
                                   ? soundFrames
                                   : std::min<uint32_t>(soundFrames, uint32_t(uint64_t(f + 1) * m.soundRate /
                                                                              std::max<uint32_t>(m.framesPerSecond, 1)));
        // At 10 pictures and 22050 sound frames a second, picture 0 is followed by 2205 sound
        // frames. until counts from the start of the movie, so rounding does not add up, and the
        // last picture takes whatever is left.
        if (hasSound && until > soundDone) {
            const size_t sa = r.Open("01wb");
            for (uint32_t s = soundDone * m.soundChannels; s < until * m.soundChannels; ++s)
                r.U16(uint16_t(m.sound[s]));
            index.push_back({"01wb", 0x10, uint32_t(sa - 4 - moviBase), (until - soundDone) * blockAlign});
            r.Close(sa);
            soundDone = until;
        }
    }
    r.Close(movi);
    const size_t idx1 = r.Open("idx1");
    for (const IndexEntry& e : index) {
        r.Tag(e.tag);
        r.U32(e.flags);
        r.U32(e.offset);
        r.U32(e.size);
    }
    r.Close(idx1);
    r.Close(riff);
    return r.b;
}

AviMovie SampleOpeningMovie() {
    AviMovie m;
    m.width = 320;
    m.height = 200;
    m.framesPerSecond = 10;
    constexpr int kFrames = 40;
    // Colours: 0..63 a sky ramp night to dawn, 64..127 a sun ramp, 128..191 the ground, 255 white.
    for (int i = 0; i < 64; ++i) {
        m.colours[size_t(i)] = uint32_t(10 + i * 3) << 16 | uint32_t(10 + i * 2) << 8 | uint32_t(60 + i * 2);
        m.colours[size_t(64 + i)] = uint32_t(255) << 16 | uint32_t(140 + i * 1.5) << 8 | uint32_t(40 + i);
        m.colours[size_t(128 + i)] = uint32_t(20 + i / 2) << 16 | uint32_t(40 + i) << 8 | uint32_t(20 + i / 3);
    }
    m.colours[255] = 0xFFFFFF;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<uint8_t> px(size_t(m.width * m.height));
        const double t = double(f) / (kFrames - 1);
        const int horizon = 140;
        // The sun's centre climbs from row 170, where the whole disc is below the horizon, to row
        // 80.
        const int sunY = int(horizon + 30 - t * 90), sunX = 160, sunR = 22;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                uint8_t c;
                // The ground is tested first, so it hides the part of the sun below the horizon.
                // The limits of 63 keep each shade inside its own ramp.
                if (y >= horizon) {
                    c = uint8_t(128 + std::min(63, (y - horizon) + int(t * 20)));
                } else {
                    const int dx = x - sunX, dy = y - sunY;
                    if (dx * dx + dy * dy <= sunR * sunR)
                        c = uint8_t(64 + std::min(63, int(t * 63)));
                    else
                        c = uint8_t(std::clamp(int(t * 40) + y / 8, 0, 63));
                }
                px[size_t(y * m.width + x)] = c;
            }
        }
        // A row of houses in front of the sun.
        for (int h = 0; h < 6; ++h) {
            const int x0 = 20 + h * 50, w = 30, top = horizon - 18 - (h % 2) * 6;
            for (int y = top; y < horizon; ++y)
                for (int x = x0; x < x0 + w; ++x) px[size_t(y * m.width + x)] = 128;
            // Each roof row is one pixel shorter at both ends than the row beneath: 28 pixels at
            // the bottom, 10 at the top.
            for (int y = top - 10; y < top; ++y)
                for (int x = x0 + (top - y); x < x0 + w - (top - y); ++x)
                    if (x >= x0 && x < x0 + w) px[size_t(y * m.width + x)] = 130;
        }
        m.frames.push_back(std::move(px));
    }
    // A rising C major chord that fades in and out, 4 seconds.
    const uint32_t n = m.soundRate * kFrames / m.framesPerSecond;
    m.sound.resize(n);
    const double freqs[] = {261.63, 329.63, 392.0};
    for (uint32_t i = 0; i < n; ++i) {
        const double s = double(i) / m.soundRate;
        // Fades in over the first 0.5 seconds and out over the last 0.8, so the sound does not
        // start or stop with a click.
        const double env = std::min(1.0, s / 0.5) * std::min(1.0, (double(n - i) / m.soundRate) / 0.8);
        double v = 0;
        for (int k = 0; k < 3; ++k)
            if (s >= k * 0.6) v += std::sin(2 * M_PI * freqs[k] * s);
        // Dividing by 3 keeps the sum of three sines within 1, so the peak cannot pass 9000 and
        // fits 16 bits.
        m.sound[i] = int16_t(std::lround(v / 3 * env * 9000));
    }
    return m;
}

// error may be null. The folder's error code is dropped, so success depends on the write alone.
bool BuildOpeningMovie(GameBuild& build, std::string* error) {
    std::error_code ec;
    const auto dir = build.out / "QUORVAN" / "AVI";
    std::filesystem::create_directories(dir, ec);
    const auto bytes = WriteAvi(SampleOpeningMovie());
    if (!WriteFileBytes((dir / "OPENING.AVI").string(), bytes)) {
        if (error) *error = "cannot write " + (dir / "OPENING.AVI").string();
        return false;
    }
    return true;
}

int MovieBuildCommand(const Args& args) {
    // Exit codes: 2 for a wrong call, 1 for a failed write, 0 for success.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qvdata movie build OUT.avi\n");
        return 2;
    }
    if (!WriteFileBytes(args[0], WriteAvi(SampleOpeningMovie()))) {
        std::fprintf(stderr, "movie build: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

// Ignores its arguments. A failed send is taken to mean that the game is not running and gives
// exit code 1.
int DebugUnlockCommand(const Args&) {
    // The game's window title, and the three numbers the game and its tools agree on.
    if (!platform::SendToTopLevelWindow("クォルベーン", 0x2C59, 0x3B5, 0x4F2)) {
        std::fprintf(stderr, "debug unlock: the game is not running\n");
        return 1;
    }
    return 0;
}

}  // namespace qv::gamedata
