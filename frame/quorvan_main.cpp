// The game program. The application object does everything; this only hands it the arguments.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
