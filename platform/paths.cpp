#include "platform/paths.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sjis.h"

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> gGameFolder;
std::optional<fs::path> gProgramFolder;

// Splits on '\' and '/', never at the trail byte of a two-byte character.
std::vector<std::string> SplitParts(std::string_view p) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < p.size(); ++i) {
        uint8_t b = uint8_t(p[i]);
        if (IsSjisLead(b) && i + 1 < p.size()) {
            cur += p[i];
            cur += p[++i];
            continue;
        }
        if (p[i] == '\\' || p[i] == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += p[i];
        }
    }
    parts.push_back(cur);
    return parts;
}

bool SameName(const std::string& onDisk, const std::string& wanted) {
    if (onDisk.size() == wanted.size() && SjisLower(onDisk) == SjisLower(wanted)) return true;
    // A Shift-JIS name in game data meets a UTF-8 name on disk.
    if (auto utf8 = SjisToUtf8(wanted); utf8 && *utf8 != wanted) {
        std::string a = onDisk, b = *utf8;
        for (auto& c : a) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
        for (auto& c : b) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
        return a == b;
    }
    return false;
}

// The names in a folder as last read. The game asks for names in another case over and over
// (its data says "DATA" where the disk says "data", and every open looks for a pack file that
// a plain install does not have); reading the folder each time costs far more than one stat.
// A listing holds while the folder's time is what it was, and only when that time was well
// before the reading, so that a change in the same tick of a coarse clock is not missed.
struct Listing {
    fs::file_time_type changed;
    bool settled = false;
    std::vector<std::string> names;
};
std::mutex gListingsMutex;
std::map<fs::path, Listing> gListings;

std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::exists(exact, ec)) return exact;
    const fs::file_time_type changed = fs::last_write_time(dir, ec);
    if (ec) return std::nullopt;
    std::lock_guard lock(gListingsMutex);
    Listing& listing = gListings[dir];
    if (!listing.settled || listing.changed != changed) {
        listing.names.clear();
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            listing.names.push_back(it->path().filename().string());
        listing.changed = changed;
        listing.settled = !ec && changed + std::chrono::seconds(2) < fs::file_time_type::clock::now();
    }
    for (const std::string& onDisk : listing.names)
        if (SameName(onDisk, name)) return dir / onDisk;
    return std::nullopt;
}

}  // namespace

void SetGameFolder(const fs::path& folder) { gGameFolder = folder; }

fs::path ProgramFolder() {
    if (gProgramFolder) return *gProgramFolder;
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : self.parent_path();
}

void SetProgramFolder(const fs::path& folder) { gProgramFolder = folder; }

fs::path GameFolder() {
    if (gGameFolder) return *gGameFolder;
    std::error_code ec;
    auto cwd = fs::current_path(ec);
    return ec ? fs::path(".") : cwd;
}

fs::path ChooseGameFolder(const fs::path& programFolder) {
    std::error_code ec;
    if (!programFolder.empty()) {
        auto data = ResolveUnder(programFolder, "DATA", false);
        auto pack = ResolveUnder(programFolder, "DATA.PAK", false);
        if ((data && fs::is_directory(*data, ec)) || (pack && fs::is_regular_file(*pack, ec))) return programFolder;
    }
    auto cwd = fs::current_path(ec);
    return ec ? fs::path(".") : cwd;
}

bool IsSafeRelativePath(std::string_view p) {
    if (p.empty()) return false;
    if (p[0] == '\\' || p[0] == '/') return false;
    if (p.size() >= 2 && p[1] == ':') return false;
    for (const auto& part : SplitParts(p)) {
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find(':') != std::string::npos) return false;
    }
    return true;
}

std::optional<fs::path> ResolveUnder(const fs::path& root, std::string_view relPath,
                                     bool forWrite) {
    if (!IsSafeRelativePath(relPath)) return std::nullopt;
    auto parts = SplitParts(relPath);
    fs::path cur = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        auto found = FindEntry(cur, parts[i]);
        if (!found) {
            if (forWrite && last) return cur / parts[i];
            return std::nullopt;
        }
        cur = *found;
    }
    return cur;
}

std::optional<fs::path> ResolveGamePath(std::string_view gamePath) {
    return ResolveUnder(GameFolder(), gamePath, false);
}

std::optional<fs::path> ResolveGamePathForWrite(std::string_view gamePath) {
    return ResolveUnder(GameFolder(), gamePath, true);
}

}  // namespace qv::platform
