// The assembled application as a process with test root views.
#include "TestPaths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ViewRun {
    int exitCode = -100;
    QByteArray output;
};

// Starts APPLICATION_RUNNER on a view from tests/unit/client/qml, followed by any extra arguments.
// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh temporary directory, so the run never
// sees the user's own files. That directory is removed on return, after the process has ended.
ViewRun runWithView(const QString& view, const QStringList& extra = {})
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    // Merging the channels puts stderr and stdout into one buffer, which the tests search and
    // print when a check fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(APPLICATION_RUNNER),
        QStringList { TestPaths::sourceDir() + QStringLiteral("/tests/unit/client/qml/") + view } + extra);
    ViewRun run;
    // Waits up to 30 seconds. exitCode is only overwritten on a normal exit, so a crash or timeout
    // leaves -100, which matches no expected code. A hung process is killed and reaped before the
    // temporary home goes away.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished();
    }
    // Read after the process has finished, so this holds everything it wrote.
    run.output = process.readAll();
    return run;
}

} // namespace

TEST(AssemblyTest, ThirteenModulesAreThereWhenTheRootViewIsCreated)
{
    const ViewRun run = runWithView(QStringLiteral("ContextView.qml"));
    EXPECT_EQ(run.exitCode, 7) << run.output.toStdString();
    QStringList expected;
    // Builds the list "object,object,…" with thirteen entries, the text the view prints for the
    // modules it sees.
    for (int i = 0; i < 13; ++i) {
        expected.append(QStringLiteral("object"));
    }
    EXPECT_TRUE(run.output.contains("modules seen: " + expected.join(QLatin1Char(',')).toUtf8()))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("minimized false"));
    // In this order: the login hooks run forwards and the logout ones backwards.
    EXPECT_TRUE(
        run.output.contains("registered: ModuleFeatures,ModuleProvider,ModuleAccount,ModuleVPN,"
                            "ModuleConfigurations,ModuleVPNStatistics,ModuleSettings,ModuleVPNEvents,"
                            "ModuleBanner,ModuleNotifications,ModuleAlerts,ModulePlatformLinks,ModuleExclusions\n"))
        << run.output.toStdString();
    // The alerts module listens to the configurations module that the interface uses.
    EXPECT_TRUE(run.output.contains("alerts relayed: https://update.example.test/")) << run.output.toStdString();
}

TEST(AssemblyTest, TrayArgumentStartsMinimized)
{
    const ViewRun run = runWithView(QStringLiteral("ContextView.qml"), { QStringLiteral("--tray") });
    EXPECT_EQ(run.exitCode, 7) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("minimized true"));
}

TEST(AssemblyTest, RootViewWithoutObjectEndsWithMinusOne)
{
    // BrokenView.qml gives the runner a root view with no object; the run must still reach "[APP]
    // Finished" and end with code 255.
    const ViewRun run = runWithView(QStringLiteral("BrokenView.qml"));
    // -1 as a process exit code.
    EXPECT_EQ(run.exitCode, 255) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[APP] Finished"));
}
