/*
 * Reads, edits and writes back an INI file while keeping the text of lines it does not change.
 * Load checks and reads the file, and Parse splits it into sections whose lines hold both their
 * raw text and any key and value found in it. Lookups use the parsed names, while Text rebuilds
 * the file from the raw text, so an edit must update both. A failed Load sets a flag that makes
 * Save refuse until a later Load succeeds.
 */
#include "platform/profile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/atomic_file.h"

namespace qv::platform {

namespace {

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through untouched and the
// locale plays no part.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

}  // namespace

// A variable that is set but empty counts as missing. With neither variable, the working directory
// is used.
std::filesystem::path WindowsDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config";
    return std::filesystem::current_path();
}

std::filesystem::path ProgramProfilePath(std::string_view programBaseName) {
    return WindowsDirectory() / (std::string(programBaseName) + ".INI");
}

bool Profile::Load() {
    sections_.clear();
    unreadable_ = false;
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        if (!ec) return true;  // no file yet: the defaults, and a new file on the next write
        unreadable_ = true;
        return false;
    }
    // A file that cannot be read whole is never written over: what it holds is not known.
    auto size = std::filesystem::file_size(file_, ec);
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    std::ifstream in(file_, std::ios::binary);
    std::string text;
    if (!ec && size <= kMaxProfileBytes && in) {
        text.resize(size_t(size));
        in.read(text.data(), std::streamsize(text.size()));
        // One byte more would mean the file grew while it was read.
        if (in.gcount() == std::streamsize(text.size()) && in.peek() == std::char_traits<char>::eof() && !in.bad()) {
            Parse(text);
            return true;
        }
    }
    unreadable_ = true;
    return false;
}

void Profile::Parse(std::string_view text) {
    sections_.clear();
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    byteOrderMark_ = text.starts_with(kBom);
    if (byteOrderMark_) text.remove_prefix(kBom.size());
    // Index 0 is the nameless section for lines before the first header. It exists even for empty
    // text, so `back()` below has a target.
    sections_.push_back(Section{});
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // The carriage return is dropped here, and Text ends each line with a bare newline.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = Trim(raw);
        // "[ Sound ] ; loud" gives the name "Sound" and keeps the raw line as header. Without a
        // closing bracket the line is stored like an ordinary one.
        if (t.size() >= 2 && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string_view::npos) {
                Section s;
                s.header = std::string(raw);
                s.name = std::string(Trim(t.substr(1, close - 1)));
                sections_.push_back(std::move(s));
                continue;
            }
        }
        Line line;
        line.text = std::string(raw);
        size_t eq = t.find('=');
        // A found '=' means `t` is not empty, so `t[0]` is valid. "Volume = 80" gives key "Volume"
        // and value "80", with the spacing kept in `text`. Only the first '=' splits, so a value
        // may contain more.
        if (eq != std::string_view::npos && t[0] != ';' && t[0] != '#') {
            line.key = std::string(Trim(t.substr(0, eq)));
            line.value = std::string(Trim(t.substr(eq + 1)));
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

std::string Profile::Text() const {
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const auto& s : sections_) {
        if (!s.header.empty()) out += s.header + "\n";
        for (const auto& l : s.lines) out += l.text + "\n";
    }
    return out;
}

bool Profile::Save() const {
    if (unreadable_) return false;
    std::string text = Text();
    std::error_code ec;
    // The error code is not checked here: if the folder cannot be made, the write that follows
    // fails and reports it.
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
    return WriteFileAtomically(
        file_,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Starts at 1 to pass over the nameless section. When a name occurs twice, the first section is
// the one found, for reading and writing alike.
const Profile::Section* Profile::Find(std::string_view name) const {
    for (size_t i = 1; i < sections_.size(); ++i)
        if (SameName(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

// An absent key gives nullopt, while a key with nothing after '=' gives an empty string. If a key
// repeats, its first line counts.
std::optional<std::string> Profile::GetString(std::string_view section,
                                              std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    for (const auto& l : s->lines)
        if (!l.key.empty() && SameName(l.key, key)) return l.value;
    return std::nullopt;
}

int32_t Profile::GetInt(std::string_view section, std::string_view key, int32_t def) const {
    auto v = GetString(section, key);
    if (!v) return def;
    std::string_view s = *v;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // "80%" gives 80, but "-" or "high" has no digit here and gives the default.
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return def;
    int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Tested at each digit, so the 64-bit sum cannot overflow. One more than the maximum
        // passes because -2147483648 needs it; a positive 2147483648 is turned away further down.
        if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return def;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
        return def;
    return int32_t(n);
}

void Profile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // On a profile that was neither loaded nor parsed, the nameless section must be added first,
    // or the new section would land at index 0, where Find does not look.
    if (sections_.empty()) sections_.push_back(Section{});
    Section* s = const_cast<Section*>(Find(section));
    if (!s) {
        Section added;
        added.name = std::string(section);
        added.header = "[" + added.name + "]";
        sections_.push_back(std::move(added));
        // Taken after the push, which may move the sections in memory.
        s = &sections_.back();
    }
    for (auto& l : s->lines) {
        if (!l.key.empty() && SameName(l.key, key)) {
            l.value = std::string(value);
            // The key keeps its spelling from the file, but the line is rebuilt: "Volume = 80" set
            // to 90 becomes "Volume=90".
            l.text = l.key + "=" + l.value;
            return;
        }
    }
    Line line;
    line.key = std::string(key);
    line.value = std::string(value);
    line.text = line.key + "=" + line.value;
    // New keys go after the section's last key, before any blank lines that end it.
    auto at = s->lines.end();
    while (at != s->lines.begin() && Trim((at - 1)->text).empty()) --at;
    s->lines.insert(at, std::move(line));
}

void Profile::WriteInt(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace qv::platform
