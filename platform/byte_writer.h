#pragma once
// Little-endian writer, the counterpart of ByteReader: appends fields to its own bytes. The
// save blocks, the file writers of the tools and the tests' hand-made files all write through
// it. Chained calls return the derived writer, so a writer with fields of its own can derive
// from ByteWriterOf<itself>.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_reader.h"

namespace qv::platform {

template <class Self>
class ByteWriterOf {
public:
    Self& U8(uint8_t v) {
        bytes_.push_back(v);
        return self();
    }
    Self& I8(int8_t v) { return U8(uint8_t(v)); }
    Self& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Self& I16(int16_t v) { return U16(uint16_t(v)); }
    Self& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Self& I32(int32_t v) { return U32(uint32_t(v)); }
    Self& Raw(std::span<const uint8_t> b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return self();
    }
    Self& Fill(size_t n, uint8_t v) {
        bytes_.insert(bytes_.end(), n, v);
        return self();
    }
    // A text in a field of n bytes, cut or padded with zeros.
    Self& FixedText(std::string_view s, size_t n) {
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
        return self();
    }
    // Overwrites bytes already written (a length or a link known only later); false when the
    // field does not lie inside what was written.
    bool PatchU16(size_t at, uint16_t v) {
        if (at > bytes_.size() || bytes_.size() - at < 2) return false;
        PutU16(&bytes_[at], v);
        return true;
    }
    bool PatchU32(size_t at, uint32_t v) {
        if (at > bytes_.size() || bytes_.size() - at < 4) return false;
        PutU32(&bytes_[at], v);
        return true;
    }

    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t>& Data() { return bytes_; }
    std::vector<uint8_t> Take() { return std::exchange(bytes_, {}); }

private:
    Self& self() { return static_cast<Self&>(*this); }
    std::vector<uint8_t> bytes_;
};

class ByteWriter : public ByteWriterOf<ByteWriter> {};

}  // namespace qv::platform
