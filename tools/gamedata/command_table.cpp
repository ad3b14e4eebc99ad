#include "tools/gamedata/command_table.h"

namespace qv::gamedata {

const std::vector<Command>& CommandTable() {
    static const std::vector<Command> table = {
    };
    return table;
}

}  // namespace qv::gamedata
