#pragma once
// The game catalogues' text rules: lines read as in text mode (at most 1023 characters each),
// empty lines and lines starting with '#' are comments, "@n" marks version n, and values are
// scanned as formatted input does: words separated by blanks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/text_lines.h"

namespace qv {

inline constexpr size_t kCatalogueLineMax = 1023;

class CatalogueText {
public:
    explicit CatalogueText(std::span<const uint8_t> bytes) : lines_(bytes) {}
    // The next line that is not a comment; false at the end of the file.
    bool NextCatalogueLine(std::string_view& line);
    // Same, skipping version lines too.
    bool NextDataLine(std::string_view& line);
    // Moves past the first version line of this version; false when there is none.
    bool SkipToVersion(int version);
    void Rewind() { lines_.Rewind(); }

private:
    bool NextLine(std::string_view& line);
    TextLineReader lines_;
};

// Formatted scanning over one line. Each call takes one conversion; a failed conversion leaves
// the value alone and fails every later one, as the run-time's scanner stops at the first miss.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : s_(line) {}
    bool Int(int32_t& v);            // %d
    bool Hex(uint32_t& v);           // %x
    bool Char(char& c);              // %c: the very next character, blank or not
    bool Word(std::string_view& w);  // %s: one blank-free word, whole
    int Count() const { return count_; }

private:
    void SkipSpace();
    std::string_view s_;
    size_t pos_ = 0;
    int count_ = 0;
    bool failed_ = false;
};

// Upper-cases an ASCII letter.
char UpperAscii(char c);

// A line holding one value; 0 when it holds none.
int32_t ScanIntLine(std::string_view line);

// A line of values stored in order in fields of their own width (the low bits); fields without
// a value keep theirs.
template <typename T, size_t N>
void ScanInts(std::string_view line, std::array<T, N>& out) {
    LineScanner scan(line);
    for (auto& v : out) {
        int32_t x = 0;
        if (!scan.Int(x)) break;
        v = T(uint32_t(x));
    }
}

inline int16_t Saturate16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()));
}

template <size_t N>
std::string_view ZeroTerminated(const std::array<char, N>& a) {
    size_t n = 0;
    while (n < N && a[n] != '\0') ++n;
    return std::string_view(a.data(), n);
}

// The first word of a line cut to `cut` bytes first, stored zero-terminated (Shift-JIS aware).
template <size_t N>
void StoreWord(std::array<char, N>& out, std::string_view word) {
    out.fill(0);
    std::string_view w = CutSjis(word, N - 1);
    std::copy(w.begin(), w.end(), out.begin());
}
inline std::string_view WordOfCutLine(std::string_view line, size_t cut) {
    std::string_view w;
    LineScanner(line.substr(0, std::min(line.size(), cut))).Word(w);
    return w;
}

// The frame every catalogue parser shares: the error stands unless the whole file parses, the
// records follow the version line (when the file has one), and the terminator, if any, closes
// the table. body(text) reads the records into out.
template <typename Record, typename Body>
bool ParseCatalogue(std::span<const uint8_t> bytes, const char* errorText,
                    std::optional<int> version,
                    std::vector<Record>& out, std::string& error,
                    std::optional<std::type_identity_t<Record>> terminator,
                    Body body) {
    error = errorText;
    out.clear();
    CatalogueText text(bytes);
    if (version && !text.SkipToVersion(*version)) return false;
    if (!body(text)) return false;
    if (terminator) out.push_back(*terminator);
    error.clear();
    return true;
}

// The usual terminator: a zero record with id -1.
template <typename Record>
Record TerminatorRecord() {
    Record t{};
    t.id = decltype(t.id)(-1);
    return t;
}

// The first record with the id, else the table's terminator (its last record); an empty table
// gives a zero record with id -1.
template <typename Record, typename Id>
const Record& FindById(const std::vector<Record>& table, Id id) {
    for (size_t i = 0; i + 1 < table.size(); ++i)
        if (table[i].id == id) return table[i];
    if (!table.empty()) return table.back();
    static const Record kNone = [] {
        Record r{};
        r.id = Id(-1);
        return r;
    }();
    return kNone;
}

// Shows the catalogue's error and ends the program.
[[noreturn]] void FatalCatalogueError(const std::string& text);

// Reads a catalogue through the pack layer and parses it; a missing or refused file is fatal.
template <typename Record>
void LoadCatalogueFile(const char* path, const char* defaultError, std::vector<Record>& table,
                       bool (*parse)(std::span<const uint8_t>, std::vector<Record>&, std::string&));

}  // namespace qv

#include "engine/pak.h"

namespace qv {

template <typename Record>
void LoadCatalogueFile(const char* path, const char* defaultError, std::vector<Record>& table,
                       bool (*parse)(std::span<const uint8_t>, std::vector<Record>&,
                                     std::string&)) {
    auto bytes = PakReadWhole(path);
    std::string error = defaultError;
    if (!bytes || !parse(*bytes, table, error)) {
        table.clear();
        FatalCatalogueError(error);
    }
}

}  // namespace qv
