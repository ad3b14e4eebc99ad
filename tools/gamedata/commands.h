#pragma once
// The qvdata command line. Each file format registers its sub-commands here.
#include <functional>
#include <string>
#include <vector>

namespace qv::gamedata {

using Args = std::vector<std::string>;
// A sub-command gets the words after its name; returns the exit code.
using CommandFn = std::function<int(const Args&)>;

inline constexpr size_t kAnyArgs = size_t(-1);

struct Command {
    const char* words;  // e.g. "pack create"
    const char* usage;  // e.g. "OUT.pak FILE..."
    CommandFn run;
    size_t minArgs = 0;  // how many words may follow the command's own
    size_t maxArgs = kAnyArgs;
};

// Runs the command the words name. When none matches, or it is given too few or too many
// words, prints the usage and returns 2.
int RunCommand(const Args& args);
// Prints the usage of the command the words name; returns 2, the exit code of a usage error.
int Usage(const char* words);

}  // namespace qv::gamedata
