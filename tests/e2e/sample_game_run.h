#pragma once
// The built sample game, set up for the real program to run on it headless: its own folder,
// settings and single-instance socket, silent devices, and a clock that moves on with every
// reading so walking, fades and map changes run at loop speed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../frame/frame_app.h"
#include "app/app.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "support/temp_dir.h"
#include "tools/gamedata/game_build.h"

namespace qv::test {

class SampleGameRun {
public:
    // Builds the game (packed or plain) and points the program at it; false on a build error.
    ::testing::AssertionResult Start(bool pack) {
        EnsureGameApplication();
        gamedata::GameBuild build;
        build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        build.out = dir_.path() / "game";
        build.pack = pack;
        std::string error;
        if (!gamedata::RunGameBuild(build, &error)) return ::testing::AssertionFailure() << error;
        platform::SetGameFolder(build.out);
        platform::SetSingleInstanceFolderForTests(dir_.path());
        qputenv("XDG_CONFIG_HOME", dir_.path().string().c_str());
        CGameApp::SetDeviceProbesForTests([] { return 1; }, [] { return 1; });
        CGameApp::SetFrameIntervalForTests(0);
        platform::SetTestClock(0);
        platform::SetTestClockStep(10);
        return ::testing::AssertionSuccess();
    }
    ~SampleGameRun() {
        platform::SetTestClockStep(0);
        platform::SetTestClock(std::nullopt);
        CGameApp::SetDeviceProbesForTests({}, {});
        CGameApp::SetFrameIntervalForTests(16);
        platform::SetSingleInstanceFolderForTests({});
        qunsetenv("XDG_CONFIG_HOME");
        platform::SetGameFolder(std::filesystem::current_path());
    }

private:
    TempDir dir_;
};

}  // namespace qv::test
