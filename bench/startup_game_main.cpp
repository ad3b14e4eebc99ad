// The game's side of the start-up benchmark: the game's own main, on the game folder it is
// started in, ended after its first tick (the title drawn and presented). It links what the
// game links. To the descriptor named by QV_BENCH_READY_FD it writes one line "step ms" per
// start-up step (milliseconds since QV_BENCH_T0, nanoseconds of the monotonic clock), then
// "Prompts n" for the device questions answered, then "Ready".
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

namespace {

int64_t gStart = 0;
std::string gLines;

void Mark(std::string_view step) {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    gLines += std::string(step) + " " + std::to_string(double(now - gStart) / 1e6) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const char* t0 = std::getenv("QV_BENCH_T0");
    const char* fd = std::getenv("QV_BENCH_READY_FD");
    const char* instance = std::getenv("QV_BENCH_INSTANCE");
    if (!t0 || !fd || !instance) return 2;
    gStart = std::strtoll(t0, nullptr, 10);
    Mark("main");
    // Installed, the songs sit beside the program in the game folder.
    qv::platform::SetProgramFolder(std::filesystem::current_path());
    qv::platform::SetSingleInstanceFolderForTests(instance);
    // A machine without a music or sound device is asked about them: go on without.
    qv::platform::ScriptedMessageBoxes boxes({qv::platform::Answer::Ignore, qv::platform::Answer::Ignore});
    bool ticked = false;
    qv::CGameApp::SetStepObserver([&](std::string_view s) {
        if (s == "Tick" && ticked) return;
        if (s == "Tick") {
            ticked = true;
            QTimer::singleShot(0, [&] {
                Mark("TickDone");
                gLines += "Prompts " + std::to_string(boxes.Count()) + "\nReady\n";
                if (::write(std::atoi(fd), gLines.data(), gLines.size()) < 0) std::_Exit(3);
                qv::Application.PostQuit(0);
            });
        }
        Mark(s);
    });
    int code = qv::GameMain(argc, argv);
    return ticked ? code : 4;
}
