/*
 * Puts the installed program and its documents into the desktop menu by carrying out Program
 * Manager style command strings. GroupCommands writes the strings; ProgmanTransaction parses one
 * and passes each command to Carry, which creates group folders and .desktop files under the
 * user's applications folder. A transaction needs an open conversation, and items need an active
 * group, so CreateGroup or ShowGroup must come first. The active group, the item awaiting
 * replacement and the write-failure flag are globals that last from one transaction to the next.
 */
#include "installer/progman.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"

namespace qv::installer {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kGroup = "Quorvane";
constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kIconName = "quorvane";

// The open conversation and the group the server acts on; the group outlives conversations
// as Program Manager's active group does.
std::optional<fs::path> gConversation;
// Holds the name as given in the command; EntryName is applied each time a path is built from it.
std::string gActiveGroup;

bool NeedsQuotes(std::string_view s) {
    return s.empty() || s.find_first_of(",()[] \t") != std::string_view::npos;
}

// The parser knows no escape for a quote inside an argument, so text containing one cannot be sent
// at all. A path such as /home/u/My Games/quorvan is wrapped in quotes because of its space.
std::optional<std::string> Argument(std::string_view s) {
    if (s.find('"') != std::string_view::npos) return std::nullopt;
    if (NeedsQuotes(s)) return "\"" + std::string(s) + "\"";
    return std::string(s);
}

std::optional<std::string> AddItem(std::string_view folder, std::string_view file,
                                   std::string_view title) {
    auto arg = Argument(std::string(folder) + "/" + std::string(file));
    if (!arg) return std::nullopt;
    // The title goes in unquoted, so it must not contain commas, brackets, parentheses or quotes.
    // Spaces are fine, as the parser keeps them.
    return "[AddItem(" + *arg + "," + std::string(title) + ")]";
}

// A file or folder name from a group or item title.
std::string EntryName(std::string_view title) {
    // Separators and control characters become underscores, and a leading dot gets one in front,
    // so a title cannot leave its folder or make a hidden file: "../x" turns into "_.._x". An
    // empty title becomes "_". Bytes of UTF-8 characters pass unchanged, thanks to the unsigned
    // comparison.
    std::string n(title);
    for (auto& c : n)
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20) c = '_';
    if (n.empty() || n[0] == '.') n.insert(n.begin(), '_');
    return n;
}

// A desktop entry value: one line, escapes as the format defines them.
std::string EntryValue(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\t': r += "\\t"; break;
            case '\r': r += "\\r"; break;
            default: r += c;
        }
    }
    // Readers of the format skip spaces after the equals sign, so a leading one must be escaped to
    // survive.
    if (!r.empty() && r[0] == ' ') r.replace(0, 1, "\\s");
    return r;
}

// One quoted argument of an Exec line, before the value escapes.
std::string ExecArgument(std::string_view path) {
    // A percent sign starts a field code in Exec and is therefore doubled. Callers apply
    // EntryValue to the result, which doubles the backslashes again: /a$b becomes "/a\$b" here and
    // "/a\\$b" in the file.
    std::string r = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

bool CreateGroup(const fs::path& apps, const std::string& name) {
    std::error_code ec;
    fs::create_directories(apps / EntryName(name), ec);
    // Success is judged by the folder being there, since create_directories returns false for one
    // that already exists.
    if (!fs::is_directory(apps / EntryName(name), ec)) return false;
    gActiveGroup = name;
    return true;
}

bool ShowGroup(const fs::path& apps, const std::string& name) {
    std::error_code ec;
    if (!fs::is_directory(apps / EntryName(name), ec)) return false;
    gActiveGroup = name;  // nothing to show on this desktop; the group becomes the active one
    return true;
}

fs::path ItemFile(const fs::path& apps, const std::string& title) {
    return apps / EntryName(gActiveGroup) / (EntryName(title) + std::string(kDesktopSuffix));
}

// An item to be replaced stays until its successor is written over it, so a failed write
// never leaves the menu without it.
std::string gReplacedItem;
// Set when a menu entry could not be written or removed: the menu may be incomplete.
bool gEntryWriteFailed = false;

// Only remembers the title; nothing on disk changes until AddItemEntry has written the successor.
// It succeeds even if no such item exists, and a later call overwrites a title still waiting.
bool ReplaceItem(const fs::path& apps, const std::string& title) {
    if (gActiveGroup.empty()) return false;
    gReplacedItem = title;
    return true;
}

bool AddItemEntry(const fs::path& apps, const std::string& commandLine,
                  const std::string& title) {
    if (gActiveGroup.empty()) return false;
    // The whole command line is taken as one path, so an item cannot carry program arguments.
    fs::path target(commandLine);
    std::error_code ec;
    // A missing target fails the command without setting gEntryWriteFailed, which is kept for menu
    // files that could not be written or removed.
    if (!target.is_absolute() || !fs::is_regular_file(target, ec)) return false;
    struct stat st {};
    // The owner's execute bit decides between starting the file directly and opening it as a
    // document.
    bool program = ::stat(target.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
    std::string e = "[Desktop Entry]\n";
    e += "Name=" + EntryValue(title) + "\n";
    // Every item is an application entry, which menus list: the game itself, or the desktop's
    // opener on a document (the help file, the FMV note).
    e += "Type=Application\n";
    if (program) {
        e += "Exec=" + EntryValue(ExecArgument(commandLine)) + "\n";
        e += "Path=" + EntryValue(target.parent_path().string()) + "\n";
        e += "Categories=Game;\n";
    } else {
        e += "Exec=xdg-open " + EntryValue(ExecArgument(commandLine)) + "\n";
    }
    e += "Icon=" + std::string(kIconName) + "\n";
    if (!platform::WriteFileAtomically(ItemFile(apps, title), e)) {
        gEntryWriteFailed = true;
        return false;
    }
    // A replaced item under another title gives way only now that the new one is there.
    std::string replaced = std::exchange(gReplacedItem, {});
    // With an unchanged title the write above has already replaced the old entry, and removing it
    // now would delete the new one.
    if (!replaced.empty() && replaced != title && fs::exists(ItemFile(apps, replaced), ec) &&
        !platform::RemoveFileDurably(ItemFile(apps, replaced))) {
        gEntryWriteFailed = true;
        return false;
    }
    return true;
}

// Extra arguments are ignored except by ReplaceItem, which takes exactly one; the 1 in
// ShowGroup(name,1) has no effect. An unknown command counts as a failure.
bool Carry(const fs::path& apps, const GroupCommand& c) {
    if (c.name == "CreateGroup" && !c.args.empty()) return CreateGroup(apps, c.args[0]);
    if (c.name == "ShowGroup" && !c.args.empty()) return ShowGroup(apps, c.args[0]);
    if (c.name == "ReplaceItem" && c.args.size() == 1) return ReplaceItem(apps, c.args[0]);
    if (c.name == "AddItem" && c.args.size() >= 2) return AddItemEntry(apps, c.args[0], c.args[1]);
    return false;
}

}  // namespace

// Each element is meant as one transaction, to be run in order: the group is made active first,
// and every ReplaceItem stands directly before the AddItem that completes it. A file whose path
// cannot be quoted gets no AddItem.
std::vector<std::string> GroupCommands(std::string_view folder) {
    std::string g(kGroup);
    std::vector<std::string> out = {"[CreateGroup(" + g + ")][ShowGroup(" + g + ",1)]",
                                    "[ReplaceItem(" + g + ")]"};
    auto add = [&](std::string_view file, std::string_view title) {
        if (auto c = AddItem(folder, file, title)) out.push_back(*c);
    };
    add("quorvan", g);
    out.push_back("[ReplaceItem(Quorvane Help)]");
    add("quorvan.hlp", "Quorvane Help");
    out.push_back("[ReplaceItem(FMVﾕｰｻﾞｰの方へ)]");
    add("fmv.txt", "FMVﾕｰｻﾞｰの方へ");
    return out;
}

// Splits the text into names and arguments: "[CreateGroup(Q)][ShowGroup(Q,1)]" gives two commands
// with the arguments {Q} and {Q, 1}. Any syntax error, or blank text, rejects the whole string, so
// nothing of a malformed one is carried out. "[X]" has no arguments, while "[X()]" has a single
// empty one.
std::optional<std::vector<GroupCommand>> ParseGroupCommands(std::string_view t) {
    std::vector<GroupCommand> cmds;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    };
    skipSpace();
    if (i == t.size()) return std::nullopt;
    while (i < t.size()) {
        if (t[i] != '[') return std::nullopt;
        ++i;
        GroupCommand c;
        while (i < t.size() && t[i] != '(' && t[i] != ']') c.name += t[i++];
        if (c.name.empty()) return std::nullopt;
        if (i < t.size() && t[i] == '(') {
            ++i;
            for (;;) {
                skipSpace();
                std::string arg;
                if (i < t.size() && t[i] == '"') {
                    size_t close = t.find('"', i + 1);
                    if (close == std::string_view::npos) return std::nullopt;
                    // Quoted text is taken as it stands, commas and brackets included.
                    arg = std::string(t.substr(i + 1, close - i - 1));
                    i = close + 1;
                    skipSpace();
                } else {
                    // Spaces do not end an unquoted argument, which is how a title of two words
                    // arrives whole.
                    while (i < t.size() && t.substr(i, 1).find_first_of(",)[](\"") ==
                                               std::string_view::npos)
                        arg += t[i++];
                }
                c.args.push_back(arg);
                if (i < t.size() && t[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < t.size() && t[i] == ')') {
                    ++i;
                    break;
                }
                return std::nullopt;
            }
        }
        if (i >= t.size() || t[i] != ']') return std::nullopt;
        ++i;
        cmds.push_back(std::move(c));
        skipSpace();
    }
    return cmds;
}

std::optional<fs::path> ApplicationsFolder() {
    // An unset, empty or relative value is passed over in favour of HOME, which must be absolute
    // as well.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return fs::path(x) / "applications";
    if (const char* h = std::getenv("HOME"); h && *h && fs::path(h).is_absolute())
        return fs::path(h) / ".local" / "share" / "applications";
    return std::nullopt;
}

// Returns 0 even when no applications folder can be had; the failure shows later, as
// ProgmanTransaction finding no conversation.
int ProgmanConnect() {
    gConversation.reset();
    auto apps = ApplicationsFolder();
    std::error_code ec;
    if (apps) fs::create_directories(*apps, ec);
    if (apps && fs::is_directory(*apps, ec)) gConversation = *apps;
    return 0;
}

bool ProgmanTransaction(std::string_view command) {
    if (!gConversation) return false;
    auto cmds = ParseGroupCommands(command);
    if (!cmds) return false;
    // Stops at the first command that fails. Those before it are not undone.
    for (const auto& c : *cmds)
        if (!Carry(*gConversation, c)) return false;
    return true;
}

bool ProgmanDisconnect() {
    bool had = gConversation.has_value();
    gConversation.reset();
    return had;
}

bool InstallMenuIcon(const QImage& icon) {
    auto apps = ApplicationsFolder();
    if (!apps || icon.isNull()) return false;
    // The icon theme folder lies beside the applications folder, and the file name matches the
    // Icon line that AddItemEntry writes.
    const fs::path folder = apps->parent_path() / "icons" / "hicolor" / "48x48" / "apps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    // The picture keeps its proportions, so 64 by 32 becomes 48 by 24. It is encoded in memory
    // first, which lets the file be written in one atomic step.
    if (!icon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&out, "PNG")) return false;
    return platform::WriteFileAtomically(folder / (std::string(kIconName) + ".png"),
                                         std::string_view(png.constData(), size_t(png.size())));
}

// Reading the flag also clears it, so each failure is reported to one caller only.
bool TakeEntryWriteFailure() { return std::exchange(gEntryWriteFailed, false); }

// Runs one command string in a conversation of its own, returning 1 for success and 0 for failure.
// The active group survives the disconnect, so an AddItem in one call can rely on a CreateGroup
// from an earlier one.
int ProgmanExecute(std::string_view command) {
    ProgmanConnect();
    bool ok = ProgmanTransaction(command);
    ProgmanDisconnect();
    return ok ? 1 : 0;
}

// Clears the state in memory only; menu files already written stay.
void ResetGroupServer() {
    gConversation.reset();
    gActiveGroup.clear();
    gReplacedItem.clear();
    gEntryWriteFailed = false;
}

}  // namespace qv::installer
