#include "platform/midi_file.h"

#include <algorithm>

namespace qv::platform {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note
// Times are capped: no song of ours runs for days, and the cap keeps every product in range.
constexpr uint64_t kMaxMicros = uint64_t(1) << 40;
constexpr uint64_t kMaxTick = 0xFFFFFFFFull;

struct TickEvent {
    uint64_t tick;
    uint32_t order;  // file order, to keep equal ticks stable
    bool tempo;
    uint32_t value;  // tempo, or status | data1 << 8 | data2 << 16
};

// A big-endian reader over one chunk; any short read marks it failed.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> b) : b_(b) {}
    bool More() const { return pos_ < b_.size(); }
    bool Ok() const { return ok_; }
    uint8_t Byte() {
        if (pos_ >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return b_[pos_++];
    }
    uint8_t Peek() const { return pos_ < b_.size() ? b_[pos_] : 0; }
    uint32_t Be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v = v << 8 | Byte();
        return v;
    }
    // A variable-length quantity: at most four bytes.
    uint32_t Vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            uint8_t c = Byte();
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        ok_ = false;
        return 0;
    }
    bool Skip(uint32_t n) {
        if (n > b_.size() - pos_) {
            ok_ = false;
            pos_ = b_.size();
            return false;
        }
        pos_ += n;
        return true;
    }
    std::span<const uint8_t> Take(uint32_t n) {
        if (n > b_.size() - pos_) {
            ok_ = false;
            pos_ = b_.size();
            return {};
        }
        auto v = b_.subspan(pos_, n);
        pos_ += n;
        return v;
    }
    size_t Pos() const { return pos_; }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Reads one track's events; false for a broken structure. A cut-off track just ends.
bool ReadTrack(std::span<const uint8_t> track, std::vector<TickEvent>& out, uint64_t& endTick, uint32_t& order) {
    Cursor c(track);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (c.More()) {
        tick += c.Vlq();
        if (!c.Ok()) break;
        if (tick > kMaxTick) return false;
        endTick = std::max(endTick, tick);
        uint8_t status = c.Peek();
        if (status & 0x80) {
            c.Byte();
        } else if (running) {
            status = running;
        } else {
            return false;
        }
        if (status == 0xFF) {
            uint8_t type = c.Byte();
            uint32_t length = c.Vlq();
            auto body = c.Take(length);
            if (!c.Ok()) break;
            if (type == 0x2F) return true;  // end of track
            if (type == 0x51 && body.size() == 3) {
                uint32_t tempo = uint32_t(body[0]) << 16 | uint32_t(body[1]) << 8 | body[2];
                if (tempo > 0) out.push_back({tick, order++, true, tempo});
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            running = 0;
            if (!c.Skip(c.Vlq())) break;
            continue;
        }
        if (status >= 0xF0) return false;
        running = status;
        uint8_t d1 = c.Byte() & 0x7F;
        uint8_t d2 = 0;
        uint8_t kind = status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0) d2 = c.Byte() & 0x7F;
        if (!c.Ok()) break;
        out.push_back({tick, order++, false, uint32_t(status) | uint32_t(d1) << 8 | uint32_t(d2) << 16});
    }
    return true;
}

}  // namespace

std::optional<MidiSong> ParseMidiFile(std::span<const uint8_t> bytes) {
    Cursor file(bytes);
    auto id = file.Take(4);
    if (!file.Ok() || !std::equal(id.begin(), id.end(), "MThd")) return std::nullopt;
    uint32_t headerLength = file.Be(4);
    if (headerLength < 6) return std::nullopt;
    auto header = file.Take(headerLength);
    if (!file.Ok()) return std::nullopt;
    Cursor h(header);
    uint16_t format = uint16_t(h.Be(2));
    uint16_t tracks = uint16_t(h.Be(2));
    uint16_t division = uint16_t(h.Be(2));
    // Format 2 holds independent songs one after another; merging them into one would play
    // them all at once, so such a file is not a song we can play.
    if (format > 1 || division == 0) return std::nullopt;

    std::vector<TickEvent> events;
    uint64_t endTick = 0;
    uint32_t order = 0;
    int seen = 0;
    while (seen < tracks && file.Pos() + 8 <= bytes.size()) {
        auto chunkId = file.Take(4);
        uint32_t length = file.Be(4);
        // A chunk claiming more than the file holds keeps what is there.
        auto body = file.Take(std::min<uint64_t>(length, bytes.size() - file.Pos()));
        if (!std::equal(chunkId.begin(), chunkId.end(), "MTrk")) continue;
        seen++;
        if (!ReadTrack(body, events, endTick, order)) return std::nullopt;
    }
    if (seen == 0) return std::nullopt;
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });

    // Ticks to microseconds: tempo-based divisions follow the tempo changes, SMPTE ones run
    // at a fixed number of ticks per second.
    bool smpte = division & 0x8000;
    uint64_t ticksPer100Seconds = 0;
    if (smpte) {
        int fps = -int8_t(division >> 8);
        int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return std::nullopt;
        // 29 stands for the drop-frame rate of 29.97 frames a second.
        ticksPer100Seconds = uint64_t(fps == 29 ? 2997 : fps * 100) * uint64_t(perFrame);
    }
    uint64_t baseTick = 0;
    uint64_t baseMicros = 0;
    uint32_t tempo = kDefaultTempo;
    auto micros = [&](uint64_t tick) {
        const unsigned __int128 us =
            smpte ? static_cast<unsigned __int128>(tick) * 100000000u / ticksPer100Seconds
                  : baseMicros + static_cast<unsigned __int128>(tick - baseTick) * tempo / division;
        return uint64_t(std::min<unsigned __int128>(us, kMaxMicros));
    };
    MidiSong song;
    song.events.reserve(events.size());
    for (const TickEvent& e : events) {
        if (e.tempo) {
            if (!smpte) {
                baseMicros = micros(e.tick);
                baseTick = e.tick;
                tempo = e.value;
            }
            continue;
        }
        song.events.push_back({micros(e.tick), uint8_t(e.value), uint8_t(e.value >> 8), uint8_t(e.value >> 16)});
    }
    song.lengthMicros = micros(endTick);
    return song;
}

}  // namespace qv::platform
