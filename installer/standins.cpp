/*
 * Reads and writes single values in INI text files. No state is kept between calls: the reader and
 * the writer both load the whole file as lines and find their place with the same section and key
 * helpers, so a value written by one is found by the other. Names match without regard to ASCII
 * case.
 */
#include "installer/standins.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return r;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// A file that cannot be opened gives no lines: the reader then returns its default and the writer
// starts from an empty file. Lines may end in LF or CR LF.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

bool IsSection(const std::string& line, std::string_view section) {
    std::string t = Trim(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
           Lower(Trim(std::string_view(t).substr(1, t.size() - 2))) == Lower(section);
}

// The key of a "key=value" line, lower-cased; empty for other lines.
std::string KeyOf(const std::string& line) {
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : Lower(Trim(line.substr(0, eq)));
}

}  // namespace

fs::path ProfileFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config";
    return fs::current_path();
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const fs::path& file) {
    bool in = false;
    for (const auto& l : ReadLines(file)) {
        if (!Trim(l).empty() && Trim(l).front() == '[') {
            in = IsSection(l, section);
        } else if (in && KeyOf(l) == Lower(key)) {
            return Trim(l.substr(l.find('=') + 1));
        }
    }
    return std::string(def);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file) {
    auto lines = ReadLines(file);
    std::string entry = std::string(key) + "=" + std::string(value);
    bool in = false, done = false;
    size_t sectionEnd = lines.size();
    bool haveSection = false;
    // sectionEnd is where a new entry goes if the key is not found. With the lines [A], x=1, [B]
    // and a new key y for A, it is first 3 (the end of the file), then 2 when [B] is met, so y
    // lands between x=1 and [B].
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (!Trim(lines[i]).empty() && Trim(lines[i]).front() == '[') {
            if (in) {
                sectionEnd = i;
                break;
            }
            in = IsSection(lines[i], section);
            if (in) haveSection = true, sectionEnd = lines.size();
        } else if (in && KeyOf(lines[i]) == Lower(key)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (!haveSection) {
            lines.push_back("[" + std::string(section) + "]");
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + long(sectionEnd), entry);
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        // The text goes to a temporary file beside the target, and the inner block closes it
        // before the rename. If writing fails, the function returns early and the old file keeps
        // its contents.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const auto& l : lines) out << l << "\r\n";
        if (!out.flush()) return false;
    }
    fs::rename(tmp, file, ec);
    return !ec;
}

}  // namespace qv::platform
