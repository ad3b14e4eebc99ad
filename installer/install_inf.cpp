/*
 * Loads the whole install list into memory and hands it out piece by piece. The parsing functions
 * share one InstallInf and its single read position, so they must be called in file order: the two
 * leading lines, then ReadInstallHeader, which stops just past "[file]", then ReadFileListLine for
 * each entry. The small word and number helpers report bad input as an empty word or nullopt
 * instead of throwing.
 */
#include "installer/install_inf.h"

#include <fstream>
#include <system_error>

#include "platform/paths.h"
#include "platform/sjis.h"

namespace qv::installer {

// A CR is dropped only when an LF follows directly, so "a\r\r\nb" becomes "a\r\nb" and a lone CR
// stays in its line.
InstallInf::InstallInf(std::string_view bytes) : open_(true) {
    text_.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text_ += bytes[i];
    }
}

// Closing first means a failed Open leaves the object closed, with the previous list gone. A short
// read also counts as failure.
bool InstallInf::Open(const std::filesystem::path& file) {
    Close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxInstallInfBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes(size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(size));
    if (in.gcount() != std::streamsize(size)) return false;
    *this = InstallInf(bytes);
    return true;
}

void InstallInf::Close() {
    text_.clear();
    pos_ = 0;
    open_ = false;
}

std::optional<std::string> InstallInf::ReadLine(size_t room) {
    if (!open_ || pos_ >= text_.size()) return std::nullopt;
    size_t end = text_.find('\n', pos_);
    size_t len = (end == std::string::npos ? text_.size() : end) - pos_;
    // With room 99, a line of 250 characters comes back as 99, 99 and then 52 plus its line feed.
    // Room must be above 0, or the position would not move.
    if (len > room) {
        std::string cut = text_.substr(pos_, room);
        pos_ += room;
        return cut;
    }
    // A line that fills the room exactly still takes its own line feed.
    std::string line = text_.substr(pos_, len + (end == std::string::npos ? 0 : 1));
    pos_ += line.size();
    return line;
}

bool LineHasKey(std::string_view line, std::string_view key) { return line.starts_with(key); }

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::string SecondWord(std::string_view line) {
    size_t i = 0;
    for (int word = 0; word < 2; ++word) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        size_t b = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        // A line with one word leaves b at its end, which gives an empty string.
        if (word == 1) return std::string(line.substr(b, i - b));
    }
    return {};
}

std::optional<int32_t> DecimalValue(std::string_view word) {
    // Ten digits at most keep v far inside int64, so the range test below can reject 2147483648.
    // Leading zeros count towards the ten.
    if (word.empty() || word.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX) return std::nullopt;
    return int32_t(v);
}

std::optional<InstallHeader> ReadInstallHeader(InstallInf& inf) {
    InstallHeader h;
    int fileNumLines = 0, directoryLines = 0, sizeLines = 0;
    bool valuesOk = true;
    for (;;) {
        auto line = inf.ReadLine(kShortLineRoom);
        if (!line) return std::nullopt;
        if (LineHasKey(*line, "fileNum")) {
            ++fileNumLines;
            auto v = DecimalValue(SecondWord(*line));
            // A bad value is only noted here; reading goes on to "[file]" and the refusal comes
            // after the loop.
            if (!v || *v < 1) valuesOk = false;
            else h.fileCount = *v;
        } else if (LineHasKey(*line, "directory")) {
            ++directoryLines;
            h.directory = SecondWord(*line);
            if (!platform::IsSafeRelativePath(*h.directory)) valuesOk = false;
        } else if (LineHasKey(*line, "installSize")) {
            ++sizeLines;
            auto v = DecimalValue(SecondWord(*line));
            if (!v) valuesOk = false;
            else h.installSizeMiB = *v;
        } else if (LineHasKey(*line, "[file]")) {
            break;
        }
    }
    // Only the directory line may be missing; a repeated key is refused even if both values agree.
    if (fileNumLines != 1 || directoryLines > 1 || sizeLines != 1 || !valuesOk)
        return std::nullopt;
    return h;
}

std::optional<FileListLine> ReadFileListLine(InstallInf& inf) {
    auto line = inf.ReadLine(kLongLineRoom);
    if (!line) return std::nullopt;
    // The last line, or one cut at the room, has no line feed to remove.
    if (!line->empty() && line->back() == '\n') line->pop_back();
    FileListLine f;
    if (LineHasKey(*line, "<")) {
        f.isFolder = true;
        f.path = line->substr(1);
    } else {
        f.path = std::move(*line);
    }
    return f;
}

bool IsPlainFileName(std::string_view name) {
    // In Shift-JIS a second byte may equal the backslash code, as in 表 (95 5C), so separators are
    // looked for by character.
    return platform::IsSafeRelativePath(name) &&
           platform::SjisFind(name, '\\') == std::string_view::npos &&
           platform::SjisFind(name, '/') == std::string_view::npos;
}

}  // namespace qv::installer
