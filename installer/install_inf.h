#pragma once
// install.inf, the install list beside the installer: line 1 names the INI file, line 2 the
// default folder, then a header up to "[file]" and the file list. It is read strictly in
// sequence, like a text-mode file: CR LF reads as LF, and a line longer than the reader's room
// is cut there, its remainder becoming the next line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::installer {

inline constexpr size_t kShortLineRoom = 99;  // line 1 and the header
inline constexpr size_t kLongLineRoom = 259;  // line 2 and the file list
inline constexpr size_t kMaxInstallInfBytes = 16u << 20;

class InstallInf {
public:
    InstallInf() = default;
    explicit InstallInf(std::string_view bytes);
    // False when the file cannot be read (or is absurdly large).
    bool Open(const std::filesystem::path& file);
    bool IsOpen() const { return open_; }
    void Close();

    // The next line with its line feed (when one ended it within room), or nullopt at the end.
    std::optional<std::string> ReadLine(size_t room);

private:
    std::string text_;
    size_t pos_ = 0;
    bool open_ = false;
};

// The line begins with exactly these characters (letter case counts).
bool LineHasKey(std::string_view line, std::string_view key);
// The second whitespace-separated word, or empty.
std::string SecondWord(std::string_view line);
// A word of decimal digits only, within int32; nullopt otherwise.
std::optional<int32_t> DecimalValue(std::string_view word);

struct InstallHeader {
    int32_t fileCount = 0;
    std::optional<std::string> directory;  // Shift-JIS, relative to the installer's folder
    int64_t installSizeMiB = 0;
};

// Reads the header up to and including "[file]". nullopt when "[file]" is missing, a key is
// not seen the right number of times, a number is not a number, the file count is below 1 or
// the directory is not a plain relative folder.
std::optional<InstallHeader> ReadInstallHeader(InstallInf& inf);

// One line of the file list after "[file]".
struct FileListLine {
    bool isFolder = false;  // a "<" line: a folder to create
    std::string path;       // Shift-JIS, relative; the line as written without its line feed
};
std::optional<FileListLine> ReadFileListLine(InstallInf& inf);

// A name for a file in the INI folder: no folder part, nothing that climbs out.
bool IsPlainFileName(std::string_view name);

}  // namespace qv::installer
