#include "AnotherUserNotice.h"
#include "Application.h"
#include "ApplicationIdentity.h"
#include "CommandLine.h"
#include "core/Crypto.h"
#include "core/LoggerManager.h"
#include "core/RunGuard.h"
#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"

#include <QGuiApplication>
#include <QSslSocket>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstring>

namespace {

// Among the program's own arguments: those after --exclude belong to the command it runs.
bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exclude") == 0 || std::strcmp(argv[i], "-exclude") == 0) {
            return false;
        }
        if (std::strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}

// Reports whether the desktop has a system tray to the running instance, then exits.
int probeSystemTray(int argc, char** argv)
{
    QGuiApplication probe(argc, argv);
    // A probe process has nobody to tell if the running instance cannot be reached.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ApplicationController::fireSystemTrayIconAvailable(NameSuffix::fromEnvironment());
    } else {
        ApplicationController::fireSystemTrayIconUnavailable(NameSuffix::fromEnvironment());
    }
    return 0;
}

// One command to the running client (or help, version, a usage error), without a window.
// `arguments` as the program got them: Qt's application object takes out some that it knows, which
// may be the arguments of a command given to --exclude.
int runCommand(int argc, char** argv, const QStringList& arguments)
{
    QCoreApplication app(argc, argv);
    ApplicationIdentity::apply();
    // The library's texts too: the daemon's problems are told in its words.
    QTranslator clientTexts;
    QTranslator libraryTexts;
    if (Application::loadCatalogue(clientTexts, QLocale::system(), QStringLiteral("vpnclient"))) {
        QCoreApplication::installTranslator(&clientTexts);
    }
    if (Application::loadCatalogue(libraryTexts, QLocale::system(), QStringLiteral("vpnlibrary"))) {
        QCoreApplication::installTranslator(&libraryTexts);
    }
    // Parsed again now that the texts of the help can be translated.
    CommandLine commandLine(arguments);
    return commandLine.run(NameSuffix::fromEnvironment(), QCoreApplication::applicationFilePath());
}

} // namespace

int main(int argc, char** argv)
{
    // Test harnesses launch the binary with these to check that it starts at all.
    if (hasArgument(argc, argv, "--noop") || hasArgument(argc, argv, "--gtest_list_tests")
        || hasArgument(argc, argv, "--list_content")) {
        return 0;
    }

    // Development and test runs keep their log files apart from the installation's.
    LoggerManager::directory = qEnvironmentVariable(LoggerManager::directoryVariable);
    Crypto::initialize();

    if (hasArgument(argc, argv, "--test-tray-icon")) {
        return probeSystemTray(argc, argv);
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (CommandLine(arguments).isCommand()) {
        return runCommand(argc, argv, arguments);
    }

    RunGuard guard(RunGuard::clientKey(NameSuffix::fromEnvironment()));
    const bool holdsGuard = guard.tryToRun();
    if (!holdsGuard && guard.isHeldByAnotherUser()) {
        // One client per machine (the daemon serves one), and another user's window is not ours
        // to show: say why nothing opens instead of leaving without a word.
        return AnotherUserNotice::tell(argc, argv);
    }
    if (!holdsGuard) {
        // Another instance runs: bring its window to the front instead. If it cannot be reached,
        // there is nothing better to do than to leave quietly.
        QCoreApplication app(argc, argv);
        ApplicationController::fireShowWindow(NameSuffix::fromEnvironment());
        return 0;
    }

    // Named before the first log line so that the per-user log directory is the product's own.
    ApplicationIdentity::apply();

    LoggerManager* logger = LoggerManager::instance();
    logger->logDebug(
        QStringLiteral("CLIENT"), QStringLiteral("Supports SSL: %1").arg(QSslSocket::supportsSsl() ? 1 : 0));
    logger->logDebug(QStringLiteral("CLIENT"),
        QStringLiteral("Supports SSL Library Version: %1").arg(QSslSocket::sslLibraryVersionString()));
    logger->logDebug(QStringLiteral("CLIENT"),
        QStringLiteral("Supports SSL Library Build Version: %1").arg(QSslSocket::sslLibraryBuildVersionString()));

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    int result = 0;
    {
        Application app(argc, argv);
        result = app.run();
    }
    return result;
}
