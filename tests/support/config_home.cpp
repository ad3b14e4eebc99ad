// Tests never touch the player's own settings file: for the whole run the Windows directory
// is a fresh folder of its own, removed at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

struct ConfigHome {
    qv::test::TempDir dir;
    ConfigHome() { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
};

const ConfigHome gConfigHome;

}  // namespace
