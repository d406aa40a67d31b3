// The client program on the instance command channel under its real name: the tray probe, a
// second launch and the running client answering. Shares the name with the entry-point test,
// so ctest never runs the two at once.
#include "TestPaths.h"

#include "core/RunGuard.h"
#include "ipc/ApplicationController.h"
#include "ipc/LocalSocketFile.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The client with a private home, started without waiting for it.
void startClient(QProcess& process, const QTemporaryDir& home, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(TestPaths::program(QStringLiteral("lumenharbor")), arguments);
}

bool waitForExit(QProcess& process)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 30000);
}

// The guard and the socket name are machine-wide: a client that someone runs outside the tests
// owns them, and the tests must neither fail on it nor take its channel away.
class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunGuard guard(QStringLiteral("com.lumenharbor.lumenharbor"));
        if (guard.isAnotherRunning() || LocalSocketFile::isListening(ApplicationController::socketName(QString()))) {
            GTEST_SKIP() << "a Lumenharbor client is already running on this machine";
        }
    }
};

} // namespace

TEST_F(InstanceChannelTest, TrayProbeReportsToTheRunningInstance)
{
    ApplicationController controller(QString(), nullptr);
    ASSERT_TRUE(controller.isListening());
    QSignalSpy available(&controller, &ApplicationController::systemTrayIconAvailableReceived);
    QSignalSpy unavailable(&controller, &ApplicationController::systemTrayIconUnavailableReceived);

    // On the tests' Xvfb: a bare X server, which has no tray.
    QProcess probe;
    probe.start(TestPaths::program(QStringLiteral("lumenharbor")), { QStringLiteral("--test-tray-icon") });
    ASSERT_TRUE(waitForExit(probe));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(available.count(), 0);
    EXPECT_EQ(unavailable.count(), 1);
    // A probe writes no log.
    EXPECT_TRUE(probe.readAllStandardOutput().isEmpty());
}

TEST_F(InstanceChannelTest, SecondLaunchAsksTheRunningInstanceForItsWindow)
{
    QProcess holder;
    holder.start(QStringLiteral(RUNGUARD_HOLDER), { QStringLiteral("com.lumenharbor.lumenharbor") });
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    ApplicationController controller(QString(), nullptr);
    QSignalSpy showWindow(&controller, &ApplicationController::showWindowReceived);
    QTemporaryDir home;
    QProcess second;
    startClient(second, home, { QStringLiteral("--tray") });
    ASSERT_TRUE(waitForExit(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(showWindow.count(), 1);

    holder.closeWriteChannel();
    holder.waitForFinished();
}

TEST_F(InstanceChannelTest, RunningClientAnswersASecondLaunch)
{
    QTemporaryDir home;
    QProcess client;
    startClient(client, home, {});
    QByteArray out;
    while (!out.contains("[APP] Started") && client.waitForReadyRead(20000)) {
        out += client.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("[APP] Started")) << out.toStdString();

    // True only when the running client took the command and closed the connection.
    EXPECT_TRUE(QTest::qWaitFor([] { return ApplicationController::fireShowWindow(QString()); }, 10000));

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    EXPECT_TRUE(client.waitForFinished(10000));
}
