// The reference of the start-up benchmark: about the least a Qt program with a window does, a
// plain window of the game view's size shown until the display has it. Once it has, a line
// "Ready" goes to the descriptor named by QV_BENCH_READY_FD.
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(656, 416);
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (const char* fd = std::getenv("QV_BENCH_READY_FD")) {
        static const char kReady[] = "Ready\n";
        if (::write(std::atoi(fd), kReady, sizeof kReady - 1) < 0) return 1;
    }
    return 0;
}
