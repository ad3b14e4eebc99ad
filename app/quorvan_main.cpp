// The game program. The application object does everything; this only hands it the arguments.
#include <QFont>

#include "app/app.h"
#include "platform/widgets/qt_message_box.h"

int main(int argc, char** argv) {
    qv::GameApplication app(argc, argv);
    app.setFont(QFont("VL Gothic", 9));
    qv::platform::InstallQtMessageBoxes();
    if (!qv::Application.InitInstance()) {
        qv::Application.DestroyFrame();
        return qv::Application.ExitInstance();
    }
    return qv::Application.Run();
}
