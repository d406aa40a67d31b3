// The assembled client as a process on an X server (the tests' Xvfb): its window, the hand-over from a
// second launch, the tray icon, a clean stop on termination signals, and the automatic
// reconnection against the stand-in service and the simulated daemon.
#include "core/SettingsManager.h"
#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"
#include "network/NetworkManager.h"
#include "requests/LoginRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/UpdateRequest.h"

#include "ChildProcess.h"
#include "SignalWait.h"
#include "SimulatedDaemon.h"
#include "StandinProcess.h"
#include "TemporarySettings.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

// The test runner gives the clients started here a name suffix of their own (set in main, so read
// only once the tests run).
QString instanceSocket()
{
    return ApplicationController::socketName(NameSuffix::fromEnvironment());
}

// One X window of the client as `xwininfo -root -tree` lists it.
struct ClientWindow {
    QString id;
    int width = 0;
    int height = 0;
    // Nested below another program's window (the tray's panel).
    bool embedded = false;
};

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return tool.readAllStandardOutput();
}

// Every window whose class is the client's.
std::vector<ClientWindow> clientWindows()
{
    static const QRegularExpression line(
        QStringLiteral(R"(^(\s+)(0x[0-9a-f]+) .*\("lumenharbor" "Lumenharbor"\)\s+(\d+)x(\d+)\+)"));
    std::vector<ClientWindow> windows;
    const QList<QByteArray> lines
        = runTool(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") }).split('\n');
    for (const QByteArray& text : lines) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (match.hasMatch()) {
            // Top-level windows are listed five spaces deep.
            windows.push_back({ match.captured(2), match.captured(3).toInt(), match.captured(4).toInt(),
                match.capturedLength(1) > 5 });
        }
    }
    return windows;
}

bool isViewable(const QString& id)
{
    return runTool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id }).contains("Map State: IsViewable");
}

// The main window (not the tray icon) once it is viewable.
std::optional<ClientWindow> viewableMainWindow()
{
    for (const ClientWindow& window : clientWindows()) {
        if (!window.embedded && isViewable(window.id)) {
            return window;
        }
    }
    return std::nullopt;
}

bool hasTrayIcon()
{
    for (const ClientWindow& window : clientWindows()) {
        if (window.embedded) {
            return true;
        }
    }
    return false;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// The client with a private home; the log echo is collected from its standard output.
class ClientProcess {
public:
    explicit ClientProcess(const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment())
        : m_instanceSocket(ApplicationController::socketName(base.value(QString::fromLatin1(NameSuffix::variable))))
    {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        if (!env.contains(QStringLiteral("XDG_CONFIG_HOME"))) {
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        }
        m_process.setProcessEnvironment(env);
    }
    ~ClientProcess()
    {
        // Killed (here, or by a stop that timed out), it had no chance to remove its instance socket.
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() == QProcess::CrashExit) {
            m_process.killAndWait();
            QFile::remove(m_instanceSocket);
        }
    }

    ChildProcess& process() { return m_process; }

    void start(const QStringList& arguments = {})
    {
        m_process.startProgram(TestPaths::program(QStringLiteral("lumenharbor")), arguments);
    }

    // Reads the log echo until it holds `text`.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 20000)
    {
        return m_process.waitForOutput(text, timeoutMs);
    }
    QByteArray output() { return m_process.output(); }
    // Sends the signal and returns the exit code, or -1 if it did not end normally in time.
    int stop(int signal = SIGTERM) { return m_process.stop(signal); }

private:
    const QString m_instanceSocket;
    QTemporaryDir m_home;
    ChildProcess m_process;
};

class ClientAppProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY")) << "runs on a virtual X display";
        // Nothing of an earlier client may be left on the display or in /tmp.
        ASSERT_TRUE(waitFor([] { return clientWindows().empty(); }, 10000));
    }
};

} // namespace

TEST_F(ClientAppProcessTest, WindowMapsAtFixedSize)
{
    ClientProcess client;
    client.start();
    std::optional<ClientWindow> window;
    ASSERT_TRUE(waitFor([&] { return (window = viewableMainWindow()).has_value(); }, 20000))
        << client.output().toStdString();
    EXPECT_EQ(window->width, 360);
    EXPECT_EQ(window->height, 640);
    EXPECT_EQ(client.stop(), 0);
}

TEST_F(ClientAppProcessTest, TrayStartShowsNoWindowUntilSecondLaunch)
{
    ClientProcess client;
    client.start({ QStringLiteral("--tray") });
    ASSERT_TRUE(client.waitForOutput("[APP] Started")) << client.output().toStdString();
    ASSERT_TRUE(waitFor([] { return QFile::exists(instanceSocket()); }, 20000));
    // The view has loaded (the channel listens from the window) and stays unmapped.
    EXPECT_FALSE(waitFor([] { return viewableMainWindow().has_value(); }, 3000));

    ClientProcess second;
    second.start({ QStringLiteral("--tray") });
    ASSERT_TRUE(second.process().waitForFinished(20000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);

    std::optional<ClientWindow> window;
    ASSERT_TRUE(waitFor([&] { return (window = viewableMainWindow()).has_value(); }, 10000));
    EXPECT_EQ(window->width, 360);
    EXPECT_EQ(window->height, 640);
    EXPECT_EQ(client.stop(), 0);
}

TEST_F(ClientAppProcessTest, TrayIconAppearsWhenTheDesktopHasATray)
{
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), QStringList());
    ASSERT_TRUE(trayer.waitForStarted());
    ClientProcess client;
    client.start({ QStringLiteral("--tray") });
    EXPECT_TRUE(waitFor(hasTrayIcon, 20000)) << client.output().toStdString();
    EXPECT_EQ(client.stop(), 0);
    trayer.terminate();
    trayer.waitForFinished();
}

class ClientSignalTest : public ClientAppProcessTest, public ::testing::WithParamInterface<int> { };

TEST_P(ClientSignalTest, StopsCleanly)
{
    ClientProcess client;
    client.start();
    ASSERT_TRUE(waitFor([] { return viewableMainWindow().has_value(); }, 20000));
    ASSERT_TRUE(QFile::exists(instanceSocket()));
    EXPECT_EQ(client.stop(GetParam()), 0);
    EXPECT_TRUE(client.output().contains("[APP] Finished"));
    EXPECT_FALSE(QFile::exists(instanceSocket()));
}

INSTANTIATE_TEST_SUITE_P(Signals, ClientSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_F(ClientAppProcessTest, ReconnectsTheRememberedConfigurationOnce)
{
    StandinProcess standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    standin.exportClientVariables();
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());

    // Sign in and fetch the server list the way the client would, into the client's settings.
    TemporarySettings home;
    QString connectedUid;
    {
        NetworkManager network;
        SettingsManager settings;
        const auto run = [](BaseRequest* request) {
            QSignalSpy completed(request, &BaseRequest::completed);
            QSignalSpy failed(request, &BaseRequest::failed);
            request->execute();
            return SignalWait::any({ &completed, &failed }, 20000) && !completed.isEmpty();
        };
        ProvisionRequest provision(&network, &settings, nullptr);
        ASSERT_TRUE(run(&provision));
        const AccountModel account = *AccountModel::create(*AccountOnlineModel::create(
            *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, StandinProcess::demoPassword),
            std::nullopt, std::nullopt, std::nullopt));
        LoginRequest login(&network, &settings, account, nullptr);
        QSignalSpy valid(&login, &BaseAccountRequest::accountValid);
        login.execute();
        ASSERT_TRUE(valid.wait(20000));
        UpdateRequest update(&network, &settings, nullptr);
        ASSERT_TRUE(run(&update));
        const std::optional<AvailableConfigurationsListModel> available
            = settings.fetchAvailableConfigurationsListModel();
        ASSERT_TRUE(available && available->first());
        connectedUid = available->first()->getUid();
        settings.storeSettingsModel(SettingsModel::create(connectedUid, connectedUid, false, std::nullopt));
        settings.sync();
    }

    // The client reaches the daemon through the suffix they share.
    QProcessEnvironment environment = standin.clientEnvironment();
    environment.insert(QString::fromLatin1(NameSuffix::variable), daemon.nameSuffix());
    ClientProcess client(environment);
    client.start({ QStringLiteral("--tray") });
    const QByteArray connecting = QStringLiteral("(%1) is connecting").arg(connectedUid).toUtf8();
    ASSERT_TRUE(daemon.waitForOutput(connecting, 30000)) << client.output().toStdString();
    ASSERT_TRUE(client.waitForOutput("Connected", 20000)) << client.output().toStdString();
    // Give a second attempt time to show up: there must be none.
    QThread::msleep(2000);
    client.output();
    EXPECT_EQ(daemon.output().count(connecting), 1);
    EXPECT_EQ(client.stop(), 0);
}
