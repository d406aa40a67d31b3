#include "core/Crypto.h"
#include "core/LoggerManager.h"
#include "core/RunGuard.h"
#include "ipc/NameSuffix.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#ifdef LUMEN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// What ctest takes for "skipped" (SKIP_RETURN_CODE of every test program).
constexpr int skippedExitCode = 77;

} // namespace

int main(int argc, char** argv)
{
    // Keep every test away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // And away from the machine's system bus (logind's sleep locks and signals): a test that wants
    // one starts a bus of its own and hands its address to what it starts.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumenharbor-tests-have-no-system-bus");
    TestApplication app(argc, argv);
    // This process and the clients it starts log into a directory of their own, which the logout
    // wipe empties without touching an installation's logs or another run's.
    const QTemporaryDir logDirectory(QDir::tempPath() + QStringLiteral("/lumenharbor-test-logs-XXXXXX"));
    if (!logDirectory.isValid()) {
        return 1;
    }
    LoggerManager::directory = logDirectory.path();
    qputenv(LoggerManager::directoryVariable, QFile::encodeName(logDirectory.path()));
    // Clients started from here, and the windows made here, use sockets of their own.
    const QByteArray nameSuffix = QByteArray(".test-") + QByteArray::number(QCoreApplication::applicationPid());
    qputenv(NameSuffix::variable, nameSuffix);
    Crypto::initialize();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // A program whose tests passed but some skipped says so to ctest, which lists it as skipped.
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (result == 0 && skipped > 0) {
        std::fprintf(stderr, "%d test(s) skipped\n", skipped);
        result = skippedExitCode;
    }
    // Clients that a test killed left their single-instance guard's system objects behind, under
    // a name no later run uses again.
    RunGuard::removeLeftovers(RunGuard::clientKey(QString::fromLatin1(nameSuffix)));
    return result;
}
