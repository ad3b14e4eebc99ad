#pragma once
// The program group of the game in the desktop's menu. The installer speaks the Program
// Manager command language ("[CreateGroup(...)]", "[AddItem(...)]"); our own handler carries
// the commands out as a menu folder of freedesktop desktop entries.
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::installer {

// The seven commands for a game installed in folder, in the order they are sent. A command
// line holding a comma, a bracket, a parenthesis or a space is sent in double quotes; one that
// cannot be quoted (it holds a double quote) is left out.
std::vector<std::string> GroupCommands(std::string_view folder);

// One command text: 1 when it was accepted, else 0. With no desktop to put menus in, every
// command fails at once.
int ProgmanExecute(std::string_view command);
// The menu entries' icon, under the desktop's hicolor theme; false when it could not be written.
bool InstallMenuIcon(const QImage& icon);
// True when a menu entry could not be written since the last call; clears the mark.
bool TakeEntryWriteFailure();

// The steps of one exchange. The conversation is the applications folder of the desktop; it
// exists only from connect to disconnect.
int ProgmanConnect();
bool ProgmanTransaction(std::string_view command);
bool ProgmanDisconnect();

// $XDG_DATA_HOME/applications, else ~/.local/share/applications; nullopt without either.
std::optional<std::filesystem::path> ApplicationsFolder();

// A command string split into its commands and their arguments (quotes removed); nullopt when
// it breaks the command syntax.
struct GroupCommand {
    std::string name;
    std::vector<std::string> args;
};
std::optional<std::vector<GroupCommand>> ParseGroupCommands(std::string_view text);

// Forgets the group the commands act on (a fresh menu server).
void ResetGroupServer();

}  // namespace qv::installer
