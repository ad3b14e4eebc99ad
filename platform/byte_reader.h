#pragma once
// Bounded little-endian reader over file bytes. A read past the end yields zero and
// marks the reader failed, so a loader checks Ok() once after a run of fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace qv::platform {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Size() const { return bytes_.size(); }
    size_t Remaining() const { return pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool AtEnd() const { return Remaining() == 0; }
    std::span<const uint8_t> Bytes() const { return bytes_; }

    // Moves to an absolute offset; an offset past the end fails the reader.
    bool Seek(size_t pos) {
        if (pos > bytes_.size()) {
            ok_ = false;
            return false;
        }
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) {
            ok_ = false;
            pos_ = bytes_.size();
            return false;
        }
        pos_ += n;
        return true;
    }

    uint8_t U8() { return static_cast<uint8_t>(Take(1)); }
    int8_t I8() { return static_cast<int8_t>(Take(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
    int16_t I16() { return static_cast<int16_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Take(4))); }

    // Copies n bytes; on a short read copies nothing, zero-fills and fails.
    bool Read(std::span<uint8_t> out) {
        if (out.size() > Remaining()) {
            std::memset(out.data(), 0, out.size());
            ok_ = false;
            pos_ = bytes_.size();
            return false;
        }
        std::memcpy(out.data(), bytes_.data() + pos_, out.size());
        pos_ += out.size();
        return true;
    }
    // A view of the next n bytes, or an empty span (and failure) when fewer remain.
    std::span<const uint8_t> View(size_t n) {
        if (n > Remaining()) {
            ok_ = false;
            pos_ = bytes_.size();
            return {};
        }
        auto v = bytes_.subspan(pos_, n);
        pos_ += n;
        return v;
    }

private:
    uint64_t Take(size_t n) {
        if (n > Remaining()) {
            ok_ = false;
            pos_ = bytes_.size();
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian stores into a byte buffer, for writers and save blocks.
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace qv::platform
