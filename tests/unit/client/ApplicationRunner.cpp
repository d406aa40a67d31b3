// The assembled application with a root view given on the command line: `application_runner
// VIEW.qml`. Exits with what Application::run returns.
#include "Application.h"
#include "core/Crypto.h"

#include <QStandardPaths>
#include <QUrl>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    Crypto::initialize();
    const QUrl view = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    Application app(argc, argv);
    return app.run(view);
}
