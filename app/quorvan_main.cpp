// The game program. The application object does everything; this only hands it the arguments.
#include <QFont>

#include "app/app.h"
#include "platform/paths.h"
#include "platform/widgets/desktop_session.h"
#include "platform/widgets/qt_message_box.h"

int main(int argc, char** argv) {
    qv::platform::PrepareDesktopSession();
    qv::GameApplication app(argc, argv);
    app.setFont(QFont("VL Gothic", 9));
    qv::platform::InstallJapaneseTexts();
    qv::platform::InstallQtMessageBoxes();
    qv::platform::SetGameFolder(
        qv::platform::ChooseGameFolder(QCoreApplication::applicationDirPath().toStdString()));
    if (!qv::Application.InitInstance()) {
        qv::Application.DestroyFrame();
        return qv::Application.ExitInstance();
    }
    return qv::Application.Run();
}
