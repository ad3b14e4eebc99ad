#pragma once
// The qvdata command line. Each file format registers its sub-commands here.
#include <functional>
#include <string>
#include <vector>

namespace qv::gamedata {

using Args = std::vector<std::string>;
// A sub-command gets the words after its name; returns the exit code.
using CommandFn = std::function<int(const Args&)>;

struct Command {
    const char* words;  // e.g. "pack create"
    const char* usage;  // e.g. "OUT.pak FILE..."
    CommandFn run;
};

// Runs the command the words name; prints usage and returns 2 when none matches.
int RunCommand(const Args& args);

}  // namespace qv::gamedata
