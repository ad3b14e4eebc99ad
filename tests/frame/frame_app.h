#pragma once
// The one Qt application the window tests run in (offscreen under CTest).
#include "app/app.h"

namespace qv::test {

inline void EnsureGameApplication() {
    static int argc = 1;
    static char arg0[] = "qv_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new GameApplication(argc, argv);
}

}  // namespace qv::test
