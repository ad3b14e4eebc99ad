#pragma once
// The game's INI settings file: sections of keys, names matched without regard to ASCII
// letter case, values as text. Lines the game does not understand are kept as they are, so a
// save leaves other sections, comments and odd lines alone. Section and key names are UTF-8.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// The stand-in for the Windows directory: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path WindowsDirectory();
// The program's profile: its base name with ".INI", in the Windows directory.
std::filesystem::path ProgramProfilePath(std::string_view programBaseName);

// The largest settings file read; a larger one is not a settings file the game wrote.
inline constexpr std::uintmax_t kMaxProfileBytes = 4u << 20;

class Profile {
public:
    Profile() = default;
    explicit Profile(std::filesystem::path file) : file_(std::move(file)) {}

    // Reads the file; a missing or unreadable file gives an empty profile. Returns false
    // when the file exists but could not be read whole (an error, or larger than we take).
    bool Load();
    // Replaces the file whole; false when it could not be written, and false without touching
    // it when the last Load could not read it: a file we could not read is never written over.
    bool Save() const;

    void Parse(std::string_view text);
    std::string Text() const;

    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // The leading decimal integer of the value; the default when the key is absent or holds
    // no number, or the number does not fit 32 bits.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int32_t value);

    const std::filesystem::path& File() const { return file_; }

private:
    struct Line {
        std::string text;  // the line as read, or as written for a key
        std::string key;   // empty for a line that holds no key
        std::string value;
    };
    struct Section {
        std::string header;  // the line that opened it; empty for the lines before any section
        std::string name;
        std::vector<Line> lines;
    };
    const Section* Find(std::string_view name) const;
    std::filesystem::path file_;
    std::vector<Section> sections_;
    bool byteOrderMark_ = false;
    bool unreadable_ = false;  // the last Load could not read the file whole; Save refuses  // a text editor's UTF-8 mark, kept for the write back
};

}  // namespace qv::platform
