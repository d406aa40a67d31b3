// The assembled application with a root view given on the command line: `application_runner
// VIEW.qml`. Exits with what Application::run returns.
#include "Application.h"
#include "ModulesList.h"
#include "core/Crypto.h"
#include "core/LoggerManager.h"

#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    // The test's log directory, as the client takes it: never the installation's.
    LoggerManager::directory = qEnvironmentVariable(LoggerManager::directoryVariable);
    Crypto::initialize();
    const QUrl view = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    Application app(argc, argv);
    // The registration order, which is the order of the login hooks (the logout runs backwards).
    QStringList names;
    app.modulesList()->enumModules(ModulesList::Direction::Forward,
        [&names](const QByteArray& name, BaseApplicationModule*) { names.append(QString::fromLatin1(name)); });
    std::printf("registered: %s\n", qPrintable(names.join(QLatin1Char(','))));
    std::fflush(stdout);
    return app.run(view);
}
