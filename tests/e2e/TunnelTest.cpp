// lumenharbord with its OpenVPN engine against a real OpenVPN server, in network namespaces that the
// tests create and remove, driven through the client's end of the protocol.
#include "LabClient.h"
#include "LabDaemon.h"
#include "LabTest.h"
#include "TestPaths.h"
#include "TunnelLab.h"
#include "UnitCapabilities.h"
#include "firewall/KillSwitch.h"
#include "firewall/KillSwitchRecord.h"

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

quint64 sum(const QSignalSpy& spy, int from, int column)
{
    quint64 total = 0;
    for (int i = from; i < spy.count(); ++i) {
        total += spy.at(i).at(column).toULongLong();
    }
    return total;
}

class TunnelTest : public LabTest { };

} // namespace

TEST_F(TunnelTest, ConnectsCarriesTrafficAppliesDNSAndDisconnects)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    ASSERT_FALSE(ping(TunnelLab::serverTunnelAddress));

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_EQ(client.events,
        QStringList({ QStringLiteral("CONNECTING"), QStringLiteral("INFORMATION"), QStringLiteral("CONNECTED") }));
    ASSERT_EQ(client.information.count(), 1);
    EXPECT_EQ(client.information.at(0), QVariantList({ LabClient::uid, TunnelLab::serverAddress }));

    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    const QByteArray resolver = clientResolver();
    EXPECT_TRUE(resolver.contains("nameserver " + TunnelLab::pushedDNSServer.toUtf8())) << resolver.toStdString();
    EXPECT_TRUE(resolver.contains("search " + TunnelLab::pushedDomain.toUtf8())) << resolver.toStdString();
    EXPECT_FALSE(resolver.contains("10.199.0.254"));
    // Exactly what openvpn accepted: its dns option wins over the pushed dhcp-option DNS, and the
    // configuration's pull-filter drops a domain.
    EXPECT_FALSE(resolver.contains("10.199.8.99")) << resolver.toStdString();
    EXPECT_FALSE(resolver.contains("filtered.test")) << resolver.toStdString();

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
    LabClient client(suffix);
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

// The daemon and openvpn with no more capabilities than the unit lets them have.
TEST_F(TunnelTest, TunnelDNSAndKillSwitchNeedNothingTheUnitDrops)
{
    ASSERT_TRUE(UnitCapabilities::kept().contains(QStringLiteral("+net_admin"))) << "the unit in the build tree";
    LabDaemon daemon(lab, {}, {}, UnitCapabilities::launcher());
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_TRUE(clientResolver().contains("nameserver " + TunnelLab::pushedDNSServer.toUtf8()));
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));

    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000)) << daemon.output().toStdString();
    EXPECT_EQ(daemon.openvpnProcessId(), 0);
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
    EXPECT_EQ(client.errors.count(), 0) << daemon.output().toStdString();
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(TunnelTest, KilledOpenVPNEndsTheTunnel)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();

    const qint64 openvpn = daemon.openvpnProcessId();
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
    auto client = std::make_unique<LabClient>(suffix);
    ASSERT_TRUE(client->waitUntilServed());
    client->connect(lab.clientConfiguration());
    ASSERT_TRUE(client->connected.wait(20000)) << daemon.output().toStdString();

    // Nobody would be left to see or end the tunnel.
    client.reset();
    ASSERT_TRUE(daemon.waitForOutput("Tunnel for " + LabClient::uid.toUtf8() + " is down"))
        << daemon.output().toStdString();
    EXPECT_FALSE(tunnelInterfaceExists());
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);

    // The next client finds the daemon idle and can connect.
    LabClient next(suffix);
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
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connect(lab.clientConfiguration());
        ASSERT_TRUE(client.connected.wait(20000)) << crashed->output().toStdString();
        ASSERT_GT(crashed->openvpnProcessId(), 0);
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(crashed->waitForOutput("Kill switch applied")) << crashed->output().toStdString();

        // No chance to clean up: openvpn must not outlive it, the resolvers stay behind.
        ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
        EXPECT_EQ(crashed->stop(), -1);
        EXPECT_TRUE(QTest::qWaitFor([&crashed] { return crashed->openvpnProcessId() == 0; }, 10000));
        EXPECT_TRUE(clientResolver().contains(TunnelLab::pushedDNSServer.toUtf8()));
        EXPECT_TRUE(tables().contains(table().toUtf8()));
    }
    crashed.reset();

    LabDaemon next(lab, {}, runDirectory);
    ASSERT_TRUE(next.waitForStart()) << next.output().toStdString();
    EXPECT_TRUE(next.output().contains("left by an earlier run")) << next.output().toStdString();
    EXPECT_EQ(clientResolver(), TunnelLab::initialResolverText);
    // The user wanted the kill switch: it blocks again, now without the server of the lost tunnel.
    EXPECT_TRUE(next.output().contains("Kill switch recorded on")) << next.output().toStdString();
    EXPECT_TRUE(tables().contains(table().toUtf8()));
    EXPECT_FALSE(ping(TunnelLab::serverAddress));
}

TEST_F(TunnelTest, ResolversLeftByACrashedDaemonAreUndoneAfterAReboot)
{
    {
        LabDaemon crashed(lab);
        ASSERT_TRUE(crashed.waitForStart()) << crashed.output().toStdString();
        LabClient client(crashed.nameSuffix());
        ASSERT_TRUE(client.waitUntilServed());
        client.connect(lab.clientConfiguration());
        ASSERT_TRUE(client.connected.wait(20000)) << crashed.output().toStdString();
        ASSERT_TRUE(clientResolver().contains(TunnelLab::pushedDNSServer.toUtf8()));
        crashed.kill();
    }
    // A reboot empties /run: the next daemon starts with an empty run directory of its own.
    LabDaemon next(lab);
    ASSERT_TRUE(next.waitForStart()) << next.output().toStdString();
    EXPECT_EQ(clientResolver().toStdString(), TunnelLab::initialResolverText.toStdString())
        << next.output().toStdString();
}

TEST_F(TunnelTest, TableRecordedOffIsRemovedAtStartWithALogLine)
{
    // The switch was turned off while no daemon could act on the table. The table of another
    // instance (the installed daemon) is not this daemon's to remove.
    QString problem;
    ASSERT_TRUE(KillSwitchRecord(LabDaemon::stateDirectory(lab)).saveOff(&problem)) << problem.toStdString();
    const QString other = KillSwitch::tableName(QString());
    for (const QString& name : { table(), other }) {
        ASSERT_EQ(lab.runInClient({ QStringLiteral("nft"), QStringLiteral("add"), QStringLiteral("table"),
                      QStringLiteral("inet"), name }),
            0);
    }
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("Kill switch recorded off: removed the table left by an earlier run"))
        << daemon.output().toStdString();
    const QList<QByteArray> lines = tables().split('\n');
    EXPECT_FALSE(lines.contains("table inet " + table().toUtf8()));
    EXPECT_TRUE(lines.contains("table inet " + other.toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, TableWithoutARecordBlocksUntilTheUserTurnsTheSwitchOff)
{
    // The record was lost, or never written: whoever made the table wanted it.
    ASSERT_EQ(lab.runInClient({ QStringLiteral("nft"), QStringLiteral("add"), QStringLiteral("table"),
                  QStringLiteral("inet"), table() }),
        0);
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("found without a record: kept on until the user turns the switch off"))
        << daemon.output().toStdString();
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));

    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_FALSE(tables().contains(table().toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, ConfigurationLeftByAKilledDaemonIsRemovedAtStart)
{
    const QString runDirectory = QDir(lab.directory()).filePath(QStringLiteral("left-run"));
    ASSERT_TRUE(QDir().mkpath(runDirectory));
    ASSERT_TRUE(QFile::setPermissions(runDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char* name : { "openvpn.conf", "management.sock" }) {
        QFile file(QDir(runDirectory).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<key>\n-----BEGIN PRIVATE KEY-----\n");
    }
    LabDaemon daemon(lab, {}, runDirectory);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(runDirectory).filePath(QStringLiteral("openvpn.conf"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(runDirectory).filePath(QStringLiteral("management.sock"))));
    EXPECT_TRUE(daemon.output().contains("Removed openvpn.conf")) << daemon.output().toStdString();
}

// 1007 bytes, then a command: openvpn's 1024-byte line buffer once ran the rest as a command of its own.
TEST_F(TunnelTest, CredentialsOpenVPNCannotReadAsOneParameterNeverReachIt)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration(), QString(1007, QLatin1Char('B')) + QStringLiteral("Xstate off #"));
    ASSERT_TRUE(client.disconnected.wait(5000)) << daemon.output().toStdString();
    ASSERT_EQ(client.errors.count(), 1);
    EXPECT_FALSE(client.errors.at(0).at(1).toBool()) << "not the server's refusal";
    EXPECT_EQ(client.connecting.count(), 0);
    EXPECT_FALSE(daemon.output().contains("openvpn for")) << daemon.output().toStdString();
    EXPECT_FALSE(daemon.output().contains("BBBBBBBB"));

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
}

TEST_F(TunnelTest, RefusedCommandEndsTheAttemptNotAHang)
{
    const QString fake = TestPaths::sourceDir() + QStringLiteral("/tests/e2e/openvpn-refusing-hold-release.py");
    LabDaemon daemon(lab, { QStringLiteral("--openvpn"), fake });
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.disconnected.wait(10000)) << daemon.output().toStdString();
    ASSERT_EQ(client.errors.count(), 1);
    EXPECT_EQ(client.errors.at(0).at(0).toString(), QStringLiteral("OpenVPN refused a command of the daemon"));
    EXPECT_FALSE(client.errors.at(0).at(1).toBool());
    EXPECT_EQ(client.connected.count(), 0);
}

TEST_F(TunnelTest, MissingProgramIsAClearErrorNotAHang)
{
    LabDaemon daemon(lab, { QStringLiteral("--openvpn"), QStringLiteral("/nonexistent/openvpn") });
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
    LabClient client(suffix);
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
    LabClient client(suffix);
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
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    ASSERT_TRUE(ping(TunnelLab::otherServerAddress));

    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    EXPECT_TRUE(tables().contains("table inet " + table().toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));

    // Tunnel down: back to blocking, the last server included; connecting again opens it again.
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
    EXPECT_FALSE(ping(TunnelLab::serverAddress));
    EXPECT_FALSE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_TRUE(tables().contains("table inet " + table().toUtf8()));
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));

    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_FALSE(tables().contains(table().toUtf8()));
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, KillSwitchLetsAServerNamedByHostNameThroughOnceOpenVPNPicksItsAddress)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();

    // The configuration names no address: the table has none to let through until openvpn says.
    client.connect(lab.clientConfiguration(TunnelLab::serverName));
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    EXPECT_EQ(client.information.at(0), QVariantList({ LabClient::uid, TunnelLab::serverAddress }));
    EXPECT_TRUE(ping(TunnelLab::serverTunnelAddress));
    EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
}

TEST_F(TunnelTest, KillSwitchOutlivesAStopUntilTheUserTurnsItOff)
{
    const QString record = QDir(LabDaemon::stateDirectory(lab)).filePath(KillSwitchRecord::fileName);
    {
        LabDaemon daemon(lab);
        ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString() << daemon.describe().toStdString();
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
        EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
        // Root's alone: it decides what the machine may send after the next start.
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(QFile::encodeName(LabDaemon::stateDirectory(lab)).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);

        // A stop may be a restart: no gap, and the log says why the table stays.
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_TRUE(daemon.output().contains("Kill switch stays on while the daemon is stopped"))
            << daemon.output().toStdString();
        EXPECT_TRUE(tables().contains(table().toUtf8()));
        EXPECT_FALSE(ping(TunnelLab::otherServerAddress));
    }

    // Turned off by the user through the next daemon: the table goes, the record says off.
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    QString problem;
    EXPECT_EQ(KillSwitchRecord(LabDaemon::stateDirectory(lab)).load(&problem).setting, KillSwitchRecord::Setting::Off);
    EXPECT_TRUE(ping(TunnelLab::otherServerAddress));
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(tables().contains(table().toUtf8()));
}

TEST_F(TunnelTest, SignOutLiftsTheKillSwitch)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    client.connection.sendLogout();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_FALSE(tables().contains(table().toUtf8()));
    QString problem;
    EXPECT_EQ(KillSwitchRecord(LabDaemon::stateDirectory(lab)).load(&problem).setting, KillSwitchRecord::Setting::Off);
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
    LabClient client(suffix);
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
