// lumenharbord with its OpenVPN engine against a real OpenVPN server, in network namespaces that the
// tests create and remove, driven through the client's end of the protocol.
#include "TestPaths.h"
#include "TunnelLab.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

const QString uid = QStringLiteral("lab-1");
const QString killSwitchTable = QStringLiteral("lumenharbor_killswitch");
const QString tunnelInterface = QStringLiteral("lumenharbor0");

// lumenharbord inside the lab's client namespace, on a socket name of its own.
class LabDaemon {
public:
    // An empty `runDirectory` gives the daemon one of its own.
    LabDaemon(const TunnelLab& lab, QStringList extraArguments = {}, QString runDirectory = {})
        : m_lab(lab)
    {
        static int counter = 0;
        m_nameSuffix = QStringLiteral(".lab-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        m_runDirectory = runDirectory.isEmpty()
            ? QDir(lab.directory()).filePath(QStringLiteral("daemon-run%1").arg(counter))
            : runDirectory;
        const QString logDirectory = QDir(lab.directory()).filePath(QStringLiteral("daemon-log%1").arg(counter));
        QDir().mkdir(logDirectory);
        m_process = lab.startInClient(TestPaths::program(QStringLiteral("lumenharbord")),
            QStringList { QStringLiteral("--name-suffix"), m_nameSuffix, QStringLiteral("--run-directory"),
                m_runDirectory, QStringLiteral("--resolv-conf"), lab.clientResolverFile(),
                QStringLiteral("--log-directory"), logDirectory }
                + extraArguments);
    }

    ~LabDaemon()
    {
        stop();
        // A daemon that was killed had no chance to remove its socket.
        QFile::remove(ClientEndpoint::socketName(m_nameSuffix));
    }

    bool waitForStart() { return waitForOutput("Started with the OpenVPN engine"); }
    QString describe() const
    {
        return QStringLiteral("state %1 error %2").arg(m_process->state()).arg(m_process->errorString());
    }

    int stop()
    {
        if (m_process->state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
        }
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished();
            return -1;
        }
        output();
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    }

    QByteArray output()
    {
        m_output += m_process->readAll();
        return m_output;
    }

    bool waitForOutput(const QByteArray& text, int timeoutMs = 15000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text)) {
            if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
                return false;
            }
            // The client's commands go out from the event loop.
            QTest::qWait(20);
        }
        return true;
    }

    QString nameSuffix() const { return m_nameSuffix; }
    QString runDirectory() const { return m_runDirectory; }
    qint64 processId() const { return m_process->processId(); }

private:
    const TunnelLab& m_lab;
    QString m_nameSuffix;
    QString m_runDirectory;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// The client's end: every notification recorded in order.
class LabClient {
public:
    explicit LabClient(const QString& nameSuffix)
        : connection(nameSuffix, 0, nullptr)
        , connecting(&connection, &DaemonConnection::vpnConnecting)
        , connected(&connection, &DaemonConnection::vpnConnected)
        , disconnecting(&connection, &DaemonConnection::vpnDisconnecting)
        , disconnected(&connection, &DaemonConnection::vpnDisconnected)
        , errors(&connection, &DaemonConnection::vpnError)
        , statistics(&connection, &DaemonConnection::vpnStatistics)
        , information(&connection, &DaemonConnection::vpnInformation)
    {
        QObject::connect(
            &connection, &DaemonConnection::vpnConnecting, [this] { events << QStringLiteral("CONNECTING"); });
        QObject::connect(
            &connection, &DaemonConnection::vpnConnected, [this] { events << QStringLiteral("CONNECTED"); });
        QObject::connect(
            &connection, &DaemonConnection::vpnDisconnecting, [this] { events << QStringLiteral("DISCONNECTING"); });
        QObject::connect(
            &connection, &DaemonConnection::vpnDisconnected, [this] { events << QStringLiteral("DISCONNECTED"); });
        QObject::connect(&connection, &DaemonConnection::vpnError, [this] { events << QStringLiteral("ERROR"); });
        QObject::connect(
            &connection, &DaemonConnection::vpnInformation, [this] { events << QStringLiteral("INFORMATION"); });
    }

    bool waitUntilServed()
    {
        return QTest::qWaitFor([this] { return connection.isConnected(); }, 15000);
    }

    void connect(const QString& configuration, const QString& password = TunnelLab::password)
    {
        connection.sendConnect(*OpenVPNConfigurationModel::create(
            uid, QStringLiteral("Lab"), configuration, TunnelLab::username, password));
    }

    DaemonConnection connection;
    QSignalSpy connecting;
    QSignalSpy connected;
    QSignalSpy disconnecting;
    QSignalSpy disconnected;
    QSignalSpy errors;
    QSignalSpy statistics;
    QSignalSpy information;
    QStringList events;
};

// The daemon's openvpn: the process whose command line names the configuration file in the daemon's
// run directory; 0 if none.
qint64 openvpnOf(const LabDaemon& daemon)
{
    const QByteArray file = QDir(daemon.runDirectory()).filePath(QStringLiteral("openvpn.conf")).toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(file)) {
            return pid.toLongLong();
        }
    }
    return 0;
}

quint64 sum(const QSignalSpy& spy, int from, int column)
{
    quint64 total = 0;
    for (int i = from; i < spy.count(); ++i) {
        total += spy.at(i).at(column).toULongLong();
    }
    return total;
}

class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = TunnelLab::unavailableReason();
        if (!reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        QString problem;
        ASSERT_TRUE(lab.setUp(&problem)) << problem.toStdString();
        // The kill switch lets the API hosts through; literal addresses keep name lookups out of it.
        qputenv("LUMENHARBOR_ACCOUNT_API", "https://127.0.0.1:9/");
        qputenv("LUMENHARBOR_PLATFORM_API", "https://127.0.0.1:9/");
    }

    bool ping(const QString& address) const
    {
        return lab.runInClient({ QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-q"),
                   QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"), address })
            == 0;
    }

    QByteArray clientResolver() const
    {
        QByteArray output;
        lab.runInClient({ QStringLiteral("cat"), QStringLiteral("/etc/resolv.conf") }, 10000, &output);
        return output;
    }

    bool tunnelInterfaceExists() const
    {
        return lab.runInClient(
                   { QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("show"), tunnelInterface })
            == 0;
    }

    QByteArray tables() const
    {
        QByteArray output;
        lab.runInClient({ QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("tables") }, 10000, &output);
        return output;
    }

    TunnelLab lab;
};

} // namespace

TEST_F(TunnelTest, ConnectsCarriesTrafficAppliesDNSAndDisconnects)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    ASSERT_FALSE(ping(TunnelLab::serverTunnelAddress));

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_EQ(client.events,
        QStringList({ QStringLiteral("CONNECTING"), QStringLiteral("INFORMATION"), QStringLiteral("CONNECTED") }));
    ASSERT_EQ(client.information.count(), 1);
    EXPECT_EQ(client.information.at(0), QVariantList({ uid, TunnelLab::serverAddress }));

    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    const QByteArray resolver = clientResolver();
    EXPECT_TRUE(resolver.contains("nameserver " + TunnelLab::pushedDNSServer.toUtf8())) << resolver.toStdString();
    EXPECT_TRUE(resolver.contains("search " + TunnelLab::pushedDomain.toUtf8())) << resolver.toStdString();
    EXPECT_FALSE(resolver.contains("10.199.0.254"));

    // Statistics are deltas: what 8 pings of 1000 bytes add shows up in the reports after them,
    // and a report while the tunnel is idle is far smaller than the running total.
    ASSERT_TRUE(client.statistics.wait(5000));
    const int before = client.statistics.count();
    EXPECT_EQ(lab.runInClient({ QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-q"),
                  QStringLiteral("-c"), QStringLiteral("8"), QStringLiteral("-i"), QStringLiteral("0.05"),
                  QStringLiteral("-s"), QStringLiteral("1000"), TunnelLab::serverTunnelAddress }),
        0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.statistics.count() >= before + 2; }, 5000));
    EXPECT_GE(sum(client.statistics, before, 0), 8000u);
    EXPECT_GE(sum(client.statistics, before, 1), 8000u);
    const int idle = client.statistics.count();
    ASSERT_TRUE(client.statistics.wait(5000));
    EXPECT_LT(client.statistics.at(idle).at(0).toULongLong(), 2000u);

    client.events.clear();
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000)) << daemon.output().toStdString();
    EXPECT_EQ(client.events, QStringList({ QStringLiteral("DISCONNECTING"), QStringLiteral("DISCONNECTED") }));
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);
    EXPECT_FALSE(tunnelInterfaceExists());
    EXPECT_FALSE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_EQ(client.errors.count(), 0);
}

TEST_F(TunnelTest, WrongPasswordIsAnAuthenticationErrorAndNoTunnel)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration(), QStringLiteral("not the password"));
    ASSERT_TRUE(client.disconnected.wait(20000)) << daemon.output().toStdString();
    EXPECT_EQ(client.connected.count(), 0);
    ASSERT_EQ(client.errors.count(), 1);
    EXPECT_TRUE(client.errors.at(0).at(1).toBool());
    EXPECT_EQ(client.events.first(), QStringLiteral("CONNECTING"));
    EXPECT_FALSE(tunnelInterfaceExists());
    // openvpn is gone and took nothing of the attempt with it.
    EXPECT_TRUE(daemon.waitForOutput("ended"));
    EXPECT_FALSE(QFileInfo::exists(QDir(daemon.runDirectory()).filePath(QStringLiteral("openvpn.conf"))));

    // The daemon is ready for the next attempt, which succeeds.
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
}

TEST_F(TunnelTest, KilledOpenVPNEndsTheTunnel)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();

    const qint64 openvpn = openvpnOf(daemon);
    ASSERT_GT(openvpn, 0);
    client.events.clear();
    ::kill(static_cast<pid_t>(openvpn), SIGKILL);
    ASSERT_TRUE(client.disconnected.wait(15000)) << daemon.output().toStdString();
    EXPECT_EQ(client.events.last(), QStringLiteral("DISCONNECTED"));
    EXPECT_TRUE(client.events.contains(QStringLiteral("DISCONNECTING")));
    // The resolvers go back even though openvpn could not close anything itself.
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);
}

TEST_F(TunnelTest, ClientGoingAwayTakesTheTunnelDown)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    auto client = std::make_unique<LabClient>(daemon.nameSuffix());
    ASSERT_TRUE(client->waitUntilServed());
    client->connect(lab.clientConfiguration());
    ASSERT_TRUE(client->connected.wait(20000)) << daemon.output().toStdString();

    // Nobody would be left to see or end the tunnel.
    client.reset();
    ASSERT_TRUE(daemon.waitForOutput("Tunnel for " + uid.toUtf8() + " is down")) << daemon.output().toStdString();
    EXPECT_FALSE(tunnelInterfaceExists());
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);

    // The next client finds the daemon idle and can connect.
    LabClient next(daemon.nameSuffix());
    ASSERT_TRUE(next.waitUntilServed());
    next.connect(lab.clientConfiguration());
    ASSERT_TRUE(next.connected.wait(20000)) << daemon.output().toStdString();
}

TEST_F(TunnelTest, CrashedDaemonTakesOpenVPNAlongAndTheNextOneCleansUp)
{
    auto crashed = std::make_unique<LabDaemon>(lab);
    const QString runDirectory = crashed->runDirectory();
    ASSERT_TRUE(crashed->waitForStart()) << crashed->output().toStdString();
    {
        LabClient client(crashed->nameSuffix());
        ASSERT_TRUE(client.waitUntilServed());
        client.connect(lab.clientConfiguration());
        ASSERT_TRUE(client.connected.wait(20000)) << crashed->output().toStdString();
        ASSERT_GT(openvpnOf(*crashed), 0);
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(crashed->waitForOutput("Kill switch applied")) << crashed->output().toStdString();

        // No chance to clean up: openvpn must not outlive it, the resolvers stay behind.
        ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
        EXPECT_EQ(crashed->stop(), -1);
        EXPECT_TRUE(QTest::qWaitFor([&crashed] { return openvpnOf(*crashed) == 0; }, 10000));
        EXPECT_TRUE(clientResolver().contains(TunnelLab::pushedDNSServer.toUtf8()));
        EXPECT_TRUE(tables().contains(killSwitchTable.toUtf8()));
    }
    crashed.reset();

    LabDaemon next(lab, {}, runDirectory);
    ASSERT_TRUE(next.waitForStart()) << next.output().toStdString();
    EXPECT_TRUE(next.output().contains("left by an earlier run")) << next.output().toStdString();
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);
    // Its kill switch would keep the machine offline with nobody to lift it.
    EXPECT_FALSE(tables().contains(killSwitchTable.toUtf8()));
}

TEST_F(TunnelTest, MissingProgramIsAClearErrorNotAHang)
{
    LabDaemon daemon(lab, { QStringLiteral("--openvpn"), QStringLiteral("/nonexistent/openvpn") });
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.disconnected.wait(5000)) << daemon.output().toStdString();
    ASSERT_EQ(client.errors.count(), 1);
    EXPECT_TRUE(client.errors.at(0).at(0).toString().contains(QStringLiteral("/nonexistent/openvpn")));
    EXPECT_FALSE(client.errors.at(0).at(1).toBool());
    EXPECT_EQ(client.connected.count(), 0);
}

TEST_F(TunnelTest, RefusedConfigurationStartsNoOpenVPN)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration() + QStringLiteral("up /bin/sh\n"));
    ASSERT_TRUE(client.disconnected.wait(5000)) << daemon.output().toStdString();
    ASSERT_EQ(client.errors.count(), 1);
    EXPECT_EQ(client.errors.at(0).at(0).toString(), QStringLiteral("Configuration is invalid"));
    EXPECT_FALSE(client.errors.at(0).at(1).toBool());
    EXPECT_EQ(client.connecting.count(), 0);
    EXPECT_FALSE(daemon.output().contains("openvpn for"));
    EXPECT_FALSE(QFileInfo::exists(QDir(daemon.runDirectory()).filePath(QStringLiteral("openvpn.conf"))));
}

TEST_F(TunnelTest, KillSwitchLetsOnlyTheTunnelAndItsServerThrough)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    ASSERT_TRUE(ping(TunnelLab::otherServerAddress));

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    EXPECT_TRUE(tables().contains("table inet " + killSwitchTable.toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));

    // Tunnel down: nothing leaves but the server's OpenVPN port, so connecting again still works.
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
    EXPECT_FALSE(ping(TunnelLab::serverAddress));
    EXPECT_FALSE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_TRUE(tables().contains("table inet " + killSwitchTable.toUtf8()));
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));

    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_FALSE(tables().contains(killSwitchTable.toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, KillSwitchLetsAServerNamedByHostNameThroughOnceOpenVPNPicksItsAddress)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();

    // The configuration names no address: the table has none to let through until openvpn says.
    client.connect(lab.clientConfiguration(TunnelLab::serverName));
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_EQ(client.information.at(0), QVariantList({ uid, TunnelLab::serverAddress }));
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, KillSwitchGoesWithTheDaemon)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));

    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_TRUE(daemon.output().contains("Kill switch removed")) << daemon.output().toStdString();
    EXPECT_FALSE(tables().contains(killSwitchTable.toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
}

namespace {

// Every file below `root` changed since `since` that holds `secret`, skipping the directories in
// `skipped` (the daemon's root-only one, the test server's).
QStringList filesHolding(
    const QString& root, const QByteArray& secret, const QDateTime& since, const QStringList& skipped)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (std::any_of(skipped.begin(), skipped.end(),
                [&path](const QString& dir) { return path.startsWith(dir + QLatin1Char('/')); })
            || info.lastModified() < since || info.size() > 16 * 1024 * 1024 || !info.isFile()) {
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
            found << path;
        }
    }
    return found;
}

QStringList processesHolding(const QByteArray& secret)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        for (const char* part : { "cmdline", "environ" }) {
            QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QString::fromLatin1(part)));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
                found << file.fileName();
            }
        }
    }
    return found;
}

} // namespace

TEST_F(TunnelTest, CredentialsAppearInNoLogCommandLineEnvironmentOrOpenFile)
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();

    // While the tunnel is up and openvpn holds what it was given.
    const QByteArray password = TunnelLab::password.toUtf8();
    const QByteArray username = TunnelLab::username.toUtf8();
    EXPECT_EQ(processesHolding(password), QStringList());
    EXPECT_EQ(processesHolding(username), QStringList());
    const QStringList skipped { daemon.runDirectory(), QDir(lab.directory()).filePath(QStringLiteral("server-tmp")) };
    for (const QString& root : { QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm"),
             QStringLiteral("/run"), QStringLiteral("/var/log"), QStringLiteral("/etc/netns") }) {
        EXPECT_EQ(filesHolding(root, password, start, skipped), QStringList()) << root.toStdString();
    }
    // The one place the configuration is written: root-only, and without the credentials.
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(daemon.runDirectory()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    const QString configuration = QDir(daemon.runDirectory()).filePath(QStringLiteral("openvpn.conf"));
    ASSERT_EQ(::stat(QFile::encodeName(configuration).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    QFile written(configuration);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains(password));

    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000));
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(daemon.output().contains(password));
    EXPECT_FALSE(daemon.output().contains(username));
    EXPECT_FALSE(QFileInfo::exists(configuration));
}
