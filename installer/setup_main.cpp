// The installer program.
#include <QApplication>

#include "installer/inst_frame.h"
#include "installer/install_state.h"
#include "platform/widgets/desktop_session.h"
#include "platform/widgets/qt_message_box.h"

int main(int argc, char** argv) {
    qv::platform::PrepareDesktopSession();
    QApplication app(argc, argv);
    qv::platform::InstallJapaneseTexts();
    qv::platform::InstallQtMessageBoxes();
    qv::installer::ResetInstallState();
    qv::installer::SetProgramPath(QCoreApplication::applicationFilePath().toStdString());
    qv::installer::CInstApp theApp;
    // A failed InitInstance or a missing main window ends the program before the event loop
    // starts. The exit code is 0 in that case too, so a caller cannot tell it from a normal run.
    if (!theApp.InitInstance() || !theApp.MainWindow()) return 0;
    return app.exec();
}
