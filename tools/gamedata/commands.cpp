/*
 * Picks the row whose words begin the command line and hands the handler only what follows them. A
 * usage error gives 2; otherwise the handler's own result is the exit code.
 */
#include "tools/gamedata/commands.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "tools/gamedata/command_table.h"

namespace qv::gamedata {

int RunCommand(const Args& args) {
    const auto& table = CommandTable();
    const Command* best = nullptr;
    size_t bestWords = 0;
    for (const auto& c : table) {
        std::istringstream ws(c.words);
        std::string w;
        size_t n = 0;
        bool match = true;
        while (ws >> w) {
            if (n >= args.size() || args[n] != w) {
                match = false;
                break;
            }
            ++n;
        }
        // The row matching more words wins: "model sample CHR" fits "model" with 1 word and "model
        // sample" with 2, so the second runs.
        if (match && n > bestWords) {
            best = &c;
            bestWords = n;
        }
    }
    if (!best) {
        std::fprintf(stderr, "usage:\n");
        for (const auto& c : table) std::fprintf(stderr, "  qvdata %s %s\n", c.words, c.usage);
        return 2;
    }
    // Cannot wrap below zero, as a matching row never has more words than args.
    const size_t given = args.size() - bestWords;
    if (given < best->minArgs || given > best->maxArgs) return Usage(best->words);
    return best->run(Args(args.begin() + long(bestWords), args.end()));
}

int Usage(const char* words) {
    for (const auto& c : CommandTable())
        if (std::string_view(c.words) == words)
            std::fprintf(stderr, "usage: qvdata %s %s\n", c.words, c.usage);
    return 2;
}

}  // namespace qv::gamedata
