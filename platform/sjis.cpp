/*
 * Converts between CP932 and Unicode through iconv, and scans CP932 bytes without taking a trail
 * byte for ASCII. Each direction keeps one descriptor per thread, opened at first use and reset
 * before every run, so threads share no conversion state. The strict conversions give nullopt on
 * any failure; the lossy one tries the whole text first and goes character by character only when
 * that fails.
 */
#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace qv::platform {
namespace {

// Owns one iconv descriptor per conversion and direction.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Run(std::string_view in) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        // Drops any shift state that an earlier, failed run left in the reused descriptor.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        std::vector<char> buf(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buf.data();
            size_t dstLeft = buf.size();
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf.data(), size_t(dst - buf.data()));
            // E2BIG only means buf is full: its bytes are already in out, so the loop goes on with
            // the rest.
            if (r == size_t(-1) && errno != E2BIG) return std::nullopt;
        }
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return std::nullopt;
        out.append(buf.data(), size_t(dst - buf.data()));
        return out;
    }

private:
    iconv_t cd_;
};

Converter& ToUtf8() {
    static thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& ToUtf16() {
    static thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& FromUtf8() {
    static thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

std::optional<std::string> SjisToUtf8(std::string_view sjis) { return ToUtf8().Run(sjis); }

std::optional<std::u16string> SjisToUtf16(std::string_view sjis) {
    auto bytes = ToUtf16().Run(sjis);
    if (!bytes) return std::nullopt;
    std::u16string out(bytes->size() / 2, u'\0');
    // The bytes come low first: 42 30 becomes U+3042.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t((*bytes)[2 * i]) | (uint8_t((*bytes)[2 * i + 1]) << 8));
    return out;
}

std::optional<std::string> Utf8ToSjis(std::string_view utf8) { return FromUtf8().Run(utf8); }

std::string SjisToUtf8Lossy(std::string_view sjis) {
    if (auto whole = SjisToUtf8(sjis)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < sjis.size()) {
        uint8_t b = uint8_t(sjis[i]);
        // A lead byte at the very end goes alone and fails; a malformed pair is replaced as a
        // whole by one U+FFFD.
        size_t n = (IsSjisLead(b) && i + 1 < sjis.size()) ? 2 : 1;
        if (auto piece = SjisToUtf8(sjis.substr(i, n)))
            out += *piece;
        else
            out += "\xEF\xBF\xBD";
        i += n;
    }
    return out;
}

std::string SjisLower(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = uint8_t(out[i]);
        // A trail byte can look like a capital: in 0x83 0x41 the 0x41 must not become 0x61.
        if (IsSjisLead(b)) {
            ++i;
            continue;
        }
        if (b >= 'A' && b <= 'Z') out[i] = char(b + 32);
    }
    return out;
}

size_t SjisFind(std::string_view s, char ch, size_t from) {
    // Walks from 0 even when from is larger, since only a walk from the start tells lead bytes
    // from trail bytes.
    for (size_t i = 0; i < s.size(); ++i) {
        uint8_t b = uint8_t(s[i]);
        if (i >= from && s[i] == ch) return i;
        if (IsSjisLead(b)) ++i;
    }
    return std::string_view::npos;
}

}  // namespace qv::platform
