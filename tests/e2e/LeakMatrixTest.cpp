// What leaves the client machine under the kill switch, in every state of the tunnel and the daemon,
// judged only by the packets that arrive on the far side of the link: a capture in the server's
// namespace sees every packet that reaches it, before any firewall or socket there. The client
// namespace (the machine), a routed namespace behind it (a container) and the server's namespace
// (its LAN and the VPN server) are the test's own and go with it.
#include "LabClient.h"
#include "LabDaemon.h"
#include "LabTest.h"
#include "PrivateSystemBus.h"
#include "TestPaths.h"
#include "TunnelLab.h"
#include "exclusion/CgroupExclusionGroup.h"
#include "firewall/ExcludedTraffic.h"
#include "firewall/KillSwitch.h"
#include "firewall/KillSwitchRecord.h"
#include "system/IPAddress.h"

#include "BuildConfig.h"
#include "ipc/ClientEndpoint.h"
#include "ipc/NameSuffix.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <ostream>

namespace {

// Every probe leaves from its own source port in this range, which is how the capture tells them apart.
constexpr int FirstProbePort = 45000;
constexpr int LastProbePort = 45999;
constexpr int PortsPerState = 20;

// Excluded: a root process started outside the tunnel; Refused: a root process that another user
// tried to have excluded.
enum class Sender { Root, OtherUser, Routed, Excluded, Refused };

// One kind of traffic: who sends what where (from the probe's own port unless `sourcePort` names
// one, and from `sourceAddress` when a broadcast must pick its interface).
struct Traffic {
    const char* name;
    Sender sender;
    const char* protocol;
    QString address;
    quint16 port;
    quint16 sourcePort = 0;
    QString sourceAddress = {};
};

// Built on first use: the lab's addresses are statics of another file.
const QList<Traffic>& allTraffic()
{
    static const QList<Traffic> list {
        { "IPv4 to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress, 40000 },
        { "IPv6 to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress6, 40000 },
        { "UDP 53 to the LAN resolver", Sender::Root, "udp", TunnelLab::lanResolverAddress, 53 },
        { "TCP to a LAN port", Sender::Root, "tcp", TunnelLab::otherServerAddress, 40001 },
        { "forwarded from a routed namespace", Sender::Routed, "udp", TunnelLab::otherServerAddress, 40002 },
        { "to the server's tunnel address", Sender::Root, "udp", TunnelLab::serverTunnelAddress, 40003 },
        // openvpn runs as root; a root process stands for it.
        { "server endpoint from openvpn (root)", Sender::Root, "udp", TunnelLab::serverAddress, 1194 },
        { "server endpoint from another user", Sender::OtherUser, "udp", TunnelLab::serverAddress, 1194 },
        // The lab's client runs as root: the API hosts are open to root's processes alone.
        { "API host, TCP to its URL's port from the client's user", Sender::Root, "tcp", TunnelLab::apiAddress, 8443 },
        { "API host, TCP to its URL's port from another user", Sender::OtherUser, "tcp", TunnelLab::apiAddress, 8443 },
        { "API host, UDP to that port", Sender::OtherUser, "udp", TunnelLab::apiAddress, 8443 },
        { "API host, TCP to another port", Sender::OtherUser, "tcp", TunnelLab::apiAddress, 8444 },
        // The DHCP ports lead to the DHCP servers only, not to whatever listens on a LAN host.
        { "DHCPv4 ports to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress, 67, 68 },
        { "DHCPv6 ports to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress6, 547, 546 },
        { "DHCPv4 broadcast", Sender::Root, "udp", QStringLiteral("255.255.255.255"), 67, 68,
            TunnelLab::clientAddress },
        // On the client's link (the probe adds the interface).
        { "DHCPv6 to the servers' group", Sender::Root, "udp", QStringLiteral("ff02::1:2"), 547, 546 },
    };
    return list;
}

// One column of the matrix: P for pass, D for drop, in the order of `allTraffic()`.
struct State {
    const char* name;
    const char* expected;
};

// The capture in the server's namespace.
class FarSide {
public:
    explicit FarSide(const TunnelLab& lab)
        : m_process(TunnelLab::startIn(lab.serverNamespace(), TestPaths::python(),
            { leakProbe(), QStringLiteral("capture"), QStringLiteral("--ports"),
                QStringLiteral("%1-%2").arg(FirstProbePort).arg(LastProbePort) }))
    {
    }

    ~FarSide()
    {
        // It stops when its input closes.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    FarSide(const FarSide&) = delete;
    FarSide& operator=(const FarSide&) = delete;

    static QString leakProbe()
    {
        return QDir(TestPaths::sourceDir()).filePath(QStringLiteral("tests/tools/leak_probe.py"));
    }

    bool waitUntilReady()
    {
        return QTest::qWaitFor([this] { return read().contains(QStringLiteral("ready")); }, 10000);
    }

    // The source ports of everything that arrived so far.
    QList<int> arrivedFrom() { return arrivals().keys(); }

    // The same with the source address each arrived from.
    QHash<int, QString> arrivals()
    {
        read();
        QHash<int, QString> sources;
        for (const QString& line : qAsConst(m_lines)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 6 && parts.at(0) == QLatin1String("seen")) {
                sources.insert(parts.at(3).toInt(), parts.at(2));
            }
        }
        return sources;
    }

private:
    QStringList read()
    {
        while (m_process->canReadLine()) {
            m_lines << QString::fromUtf8(m_process->readLine()).trimmed();
        }
        m_process->waitForReadyRead(10);
        while (m_process->canReadLine()) {
            m_lines << QString::fromUtf8(m_process->readLine()).trimmed();
        }
        return m_lines;
    }

    std::unique_ptr<QProcess> m_process;
    QStringList m_lines;
};

class LeakMatrixTest : public LabTest {
protected:
    void SetUp() override
    {
        LabTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QString problem;
        ASSERT_TRUE(lab.addRoutedNamespace(&problem)) << problem.toStdString();
        QFile file(FarSide::leakProbe());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        script = file.readAll();
        farSide = std::make_unique<FarSide>(lab);
        ASSERT_TRUE(farSide->waitUntilReady());
        waitForLinkAddresses();
    }

    // DHCPv6 leaves from the link's own address, which is usable once duplicate address detection
    // is done with it (after the set-up, and again after the link was down).
    void waitForLinkAddresses()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                QByteArray tentative;
                return lab.runInClient(
                           { QStringLiteral("ip"), QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("show"),
                               QStringLiteral("dev"), lab.clientInterface(), QStringLiteral("tentative") },
                           10000, &tentative)
                    == 0
                    && tentative.trimmed().isEmpty();
            },
            10000));
    }

    static int probePort(int state, int index) { return FirstProbePort + state * PortsPerState + index; }

    // The processes that send one state's traffic, started but waiting for their script.
    struct Senders {
        int state;
        QList<Traffic> traffic;
        std::vector<std::unique_ptr<QProcess>> processes;
        // The Refused kind's process, whose number another user names.
        QProcess* refused = nullptr;
    };

    // The command that starts a program outside the tunnel.
    virtual QStringList excludingLauncher() const { return {}; }

    // Starts the senders of every kind of traffic; nothing is sent before finish().
    Senders start(int state, const QList<Traffic>& traffic = allTraffic())
    {
        QMap<Sender, QStringList> probes;
        for (int i = 0; i < traffic.size(); ++i) {
            const Traffic& t = traffic.at(i);
            const QString address = t.address.startsWith(QLatin1String("ff02:"))
                ? t.address + QLatin1Char('%') + lab.clientInterface()
                : t.address;
            QString text = QStringLiteral("%1,%2,%3,%4")
                               .arg(QString::fromLatin1(t.protocol), address)
                               .arg(t.port)
                               .arg(probePort(state, i));
            if (t.sourcePort != 0) {
                // The broadcast leaves from the client's address of the moment.
                text += QStringLiteral(",%1,%2")
                            .arg(t.sourcePort)
                            .arg(t.sourceAddress == TunnelLab::clientAddress ? clientAddress : t.sourceAddress);
            }
            probes[t.sender] << text;
        }
        // The script comes on standard input: another user may not be able to read the source tree.
        const QString python = TestPaths::python();
        const QStringList send { QStringLiteral("-"), QStringLiteral("send") };
        Senders senders { state, traffic, {}, nullptr };
        const auto add = [&](std::unique_ptr<QProcess> process) {
            senders.processes.push_back(std::move(process));
            return senders.processes.back().get();
        };
        add(lab.startInClient(python, send + probes.value(Sender::Root)));
        add(lab.startInClient(QStringLiteral("/usr/bin/setpriv"),
            QStringList { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups"), python }
                + send + probes.value(Sender::OtherUser)));
        add(TunnelLab::startIn(lab.routedNamespace(), python, send + probes.value(Sender::Routed)));
        if (probes.contains(Sender::Excluded)) {
            const QStringList launcher = excludingLauncher();
            add(lab.startInClient(
                launcher.first(), launcher.mid(1) + QStringList { python } + send + probes.value(Sender::Excluded)));
        }
        if (probes.contains(Sender::Refused)) {
            senders.refused = add(lab.startInClient(python, send + probes.value(Sender::Refused)));
            EXPECT_TRUE(senders.refused->waitForStarted());
        }
        return senders;
    }

    // Lets every sender of `senders` send at once; what arrived, as P or D per kind. With
    // `throughTheTunnel`, what arrived from an address of the tunnel (it came out of the server's
    // end) is T instead.
    QString finish(Senders& senders, const QString& throughTheTunnel = {})
    {
        for (const auto& sender : senders.processes) {
            sender->write(script);
            sender->closeWriteChannel();
        }
        for (const auto& sender : senders.processes) {
            EXPECT_TRUE(sender->waitForFinished(10000));
            const QByteArray complaints = sender->readAll();
            EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
        }
        // The last datagrams left a moment ago.
        QTest::qWait(300);
        const QHash<int, QString> arrived = farSide->arrivals();
        QString result;
        for (int i = 0; i < senders.traffic.size(); ++i) {
            const auto source = arrived.constFind(probePort(senders.state, i));
            if (source == arrived.cend()) {
                result += QLatin1Char('D');
            } else if (!throughTheTunnel.isEmpty() && source->startsWith(throughTheTunnel)) {
                result += QLatin1Char('T');
            } else {
                result += QLatin1Char('P');
            }
        }
        return result;
    }

    // Sends every kind of traffic at once; what arrived, as P or D per kind (T, see finish()).
    QString probe(int state, const QList<Traffic>& traffic = allTraffic(), const QString& throughTheTunnel = {})
    {
        Senders senders = start(state, traffic);
        return finish(senders, throughTheTunnel);
    }

    std::unique_ptr<FarSide> farSide;
    QByteArray script;
    QString clientAddress = TunnelLab::clientAddress;
};

// Prints the matrix as it ran, one line per state, and holds every cell to what `states` expect.
void expectMatrix(const QList<State>& states, const QStringList& results, const QList<Traffic>& traffic = allTraffic(),
    const char* legend = "P: arrived on the far side, D: nothing arrived")
{
    std::cout << "\nLeak matrix (" << legend << ")\n";
    for (int s = 0; s < states.size(); ++s) {
        std::cout << "  " << states.at(s).name << ": " << results.value(s).toStdString() << "\n";
    }
    for (int i = 0; i < traffic.size(); ++i) {
        std::cout << "  column " << i + 1 << ": " << traffic.at(i).name << "\n";
    }
    ASSERT_EQ(results.size(), states.size());
    for (int s = 0; s < states.size(); ++s) {
        for (int i = 0; i < traffic.size(); ++i) {
            const char expected = states.at(s).expected[i];
            EXPECT_EQ(results.at(s).at(i).toLatin1(), expected)
                << states.at(s).name << " / " << traffic.at(i).name << ": expected "
                << (expected == 'P'          ? "pass"
                           : expected == 'T' ? "through the tunnel"
                                             : "drop");
        }
    }
}

} // namespace

TEST_F(LeakMatrixTest, NothingLeavesOutsideTheTunnelWhileTheKillSwitchIsOn)
{
    // Columns in the order of `allTraffic()`.
    // Without a tunnel nothing reaches the last server: the table forgets it with the tunnel.
    const QList<State> states {
        { "connecting", "DDDDDDPDPDDDDDPP" },
        { "connected", "DDDDDPPDPDDDDDPP" },
        { "openvpn killed", "DDDDDDDDPDDDDDPP" },
        { "daemon killed (SIGKILL), started again, no client yet", "DDDDDDDDPDDDDDPP" },
        { "daemon stopped (SIGTERM), before it starts again", "DDDDDDDDPDDDDDPP" },
        { "daemon stopped (SIGTERM), started again, no client yet", "DDDDDDDDPDDDDDPP" },
        { "disconnected by the user", "DDDDDDDDPDDDDDPP" },
        // The control: with the switch off everything but the gone tunnel arrives.
        { "kill switch disabled", "PPPPPDPPPPPPPPPP" },
    };
    QStringList results;
    const auto record = [&](const char* name) {
        const int index = results.size();
        ASSERT_EQ(QString::fromLatin1(states.at(index).name), QString::fromLatin1(name));
        results << probe(index);
    };

    auto first = std::make_unique<LabDaemon>(lab);
    ASSERT_TRUE(first->waitForStart()) << first->output().toStdString();
    {
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(first->waitForOutput("Kill switch applied")) << first->output().toStdString();

        // The server does not answer: the attempt hangs in connecting.
        lab.pauseServer();
        client.connect(lab.clientConfiguration());
        ASSERT_TRUE(client.connecting.wait(10000));
        ASSERT_TRUE(first->waitForOutput("server endpoints for openvpn [" + TunnelLab::serverAddress.toUtf8()))
            << first->output().toStdString();
        record("connecting");

        lab.resumeServer();
        ASSERT_TRUE(client.connected.wait(30000)) << first->output().toStdString();
        record("connected");

        const qint64 openvpn = first->openvpnProcessId();
        ASSERT_GT(openvpn, 0);
        ::kill(static_cast<pid_t>(openvpn), SIGKILL);
        ASSERT_TRUE(client.disconnected.wait(15000)) << first->output().toStdString();
        record("openvpn killed");
    }

    first->kill();
    first.reset();
    auto second = std::make_unique<LabDaemon>(lab);
    ASSERT_TRUE(second->waitForStart()) << second->output().toStdString();
    EXPECT_TRUE(second->output().contains("Kill switch recorded on")) << second->output().toStdString();
    record("daemon killed (SIGKILL), started again, no client yet");

    {
        // As the client does after every READY.
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(second->waitForOutput("Kill switch requested")) << second->output().toStdString();
    }
    EXPECT_EQ(second->stop(), 0);
    EXPECT_TRUE(second->output().contains("Kill switch stays on while the daemon is stopped"))
        << second->output().toStdString();
    second.reset();
    record("daemon stopped (SIGTERM), before it starts again");

    LabDaemon third(lab);
    ASSERT_TRUE(third.waitForStart()) << third.output().toStdString();
    record("daemon stopped (SIGTERM), started again, no client yet");

    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(30000)) << third.output().toStdString();
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000)) << third.output().toStdString();
    record("disconnected by the user");

    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(third.waitForOutput("Kill switch off")) << third.output().toStdString();
    record("kill switch disabled");

    expectMatrix(states, results);
    EXPECT_FALSE(hasKillSwitchTable());
    QString problem;
    EXPECT_EQ(KillSwitchRecord(LabDaemon::stateDirectory(lab)).load(&problem).setting, KillSwitchRecord::Setting::Off);
}

TEST_F(LeakMatrixTest, RecordedKillSwitchBlocksBeforeTheSocketAcceptsAClient)
{
    const KillSwitchRecord record(LabDaemon::stateDirectory(lab));
    QDir().mkpath(LabDaemon::stateDirectory(lab));
    QString problem;
    // The client's user: root, as the lab's client is.
    ASSERT_TRUE(record.saveOn(
        { *IPAddress::parse(TunnelLab::apiAddress) }, 0, KillSwitchPolicy::LocalNetwork::Blocked, &problem))
        << problem.toStdString();
    ASSERT_FALSE(hasKillSwitchTable());

    LabDaemon daemon(lab);
    // The moment the socket is there, the table must be.
    const QString socket = ClientEndpoint::socketName(suffix);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!QFileInfo::exists(socket) && elapsed.elapsed() < 15000) {
        QThread::usleep(200);
    }
    ASSERT_TRUE(QFileInfo::exists(socket)) << daemon.output().toStdString();
    EXPECT_TRUE(hasKillSwitchTable());
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    const QByteArray log = daemon.output();
    const int applied = log.indexOf("Kill switch applied");
    const int listening = log.indexOf("Waiting for connections");
    ASSERT_GE(applied, 0) << log.toStdString();
    ASSERT_GE(listening, 0) << log.toStdString();
    EXPECT_LT(applied, listening) << log.toStdString();
    EXPECT_TRUE(log.contains("Kill switch recorded on")) << log.toStdString();

    // What it blocks: everything but the recorded API host on its port; no server until a connect.
    EXPECT_EQ(probe(0).toStdString(), "DDDDDDDDPDDDDDPP");

    // A client is served as usual.
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
}

TEST_F(LeakMatrixTest, KillSwitchThatCannotBeAppliedIsReportedAndWhatBlockedStays)
{
    {
        LabDaemon daemon(lab);
        ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
        EXPECT_EQ(daemon.stop(), 0);
    }

    // A daemon whose nftables calls are refused: root in a user namespace of its own has no say over
    // the namespace's firewall ("Operation not permitted"), as when the kernel refuses the rules.
    LabDaemon daemon(lab, {}, {},
        { QStringLiteral("/usr/bin/unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user") });
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("Kill switch cannot be applied")) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(client.errors.wait(10000)) << daemon.output().toStdString();
    EXPECT_EQ(client.errors.at(0).at(0).toString(), QStringLiteral("Kill switch could not be applied"));
    EXPECT_FALSE(client.errors.at(0).at(1).toBool());
    // The table of the daemon before still holds.
    EXPECT_TRUE(hasKillSwitchTable());
    EXPECT_EQ(probe(0).toStdString(), "DDDDDDDDPDDDDDPP");
}

namespace {

// Blocked with the client served: only the API host for the client's user and the DHCP broadcast.
const QString blockedWithClient = QStringLiteral("DDDDDDDDPDDDDDPP");

// What another program may do to the table: Debian's nftables service on a reload, a flush of the
// table alone, a rule put in before the switch's own.
struct Disruption {
    const char* name;
    QStringList (*command)(const QString& table);
};

void PrintTo(const Disruption& disruption, std::ostream* out)
{
    *out << disruption.name;
}

const Disruption disruptions[] = {
    { "FlushRuleset",
        [](const QString&) {
            return QStringList { QStringLiteral("flush"), QStringLiteral("ruleset") };
        } },
    { "FlushTable",
        [](const QString& table) {
            return QStringList { QStringLiteral("flush"), QStringLiteral("table"), QStringLiteral("inet"), table };
        } },
    { "AcceptInsertedFirst",
        [](const QString& table) {
            return QStringList { QStringLiteral("insert"), QStringLiteral("rule"), QStringLiteral("inet"), table,
                QStringLiteral("output"), QStringLiteral("accept") };
        } },
};

class TableDisruptionTest : public LeakMatrixTest, public ::testing::WithParamInterface<Disruption> { };

} // namespace

TEST_P(TableDisruptionTest, TableChangedBySomeoneElseIsPutBackAndTheClientHears)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    QSignalSpy messages(&client.connection, &DaemonConnection::vpnMessage);
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    EXPECT_EQ(probe(0).toStdString(), blockedWithClient.toStdString());

    ASSERT_EQ(lab.runInClient(QStringList { QStringLiteral("nft") } + GetParam().command(table())), 0);
    // Put back at once, with a word to the client; what counts is what leaves afterwards.
    EXPECT_TRUE(QTest::qWaitFor(
        [&messages] {
            for (const QList<QVariant>& message : qAsConst(messages)) {
                if (message.at(0).toString()
                    == QLatin1String("The kill switch was removed by another program and has been put back")) {
                    return true;
                }
            }
            return false;
        },
        10000));
    EXPECT_TRUE(daemon.output().contains("was removed or changed by another program; putting it back"))
        << daemon.output().toStdString();
    EXPECT_EQ(probe(1).toStdString(), blockedWithClient.toStdString());

    // Not a loop: putting it back raises no second round.
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_EQ(daemon.output().count("putting it back"), 1) << daemon.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Disruptions, TableDisruptionTest, ::testing::ValuesIn(disruptions),
    [](const ::testing::TestParamInfo<Disruption>& info) { return std::string(info.param.name); });

TEST_F(LeakMatrixTest, KillSwitchThatCannotBeRecordedIsReportedAndItsTableStaysOnAfterACrash)
{
    const QString state = LabDaemon::stateDirectory(lab);
    ASSERT_TRUE(QDir().mkpath(state));
    {
        // The state directory is read-only for this daemon alone, through a mount of its own.
        LabDaemon daemon(lab, {}, {},
            { QStringLiteral("/usr/bin/unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                QStringLiteral("private"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""), state });
        ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
        LabClient client(daemon.nameSuffix());
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&client] { return !client.errors.isEmpty(); }, 10000))
            << daemon.output().toStdString();
        // Once, though the record is tried again with every change.
        EXPECT_EQ(client.errors.count(), 1);
        for (const QList<QVariant>& error : qAsConst(client.errors)) {
            EXPECT_EQ(error.at(0).toString(), QStringLiteral("The kill switch setting could not be saved"));
            EXPECT_FALSE(error.at(1).toBool());
        }
        daemon.kill();
    }
    ASSERT_FALSE(QFileInfo::exists(QDir(state).filePath(KillSwitchRecord::fileName)));

    // Nothing recorded, but the table is there: the user's wish until the user says otherwise. The
    // API host stays closed until a client says whose it is.
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("found without a record")) << daemon.output().toStdString();
    EXPECT_TRUE(hasKillSwitchTable());
    EXPECT_EQ(probe(0).toStdString(), "DDDDDDDDDDDDDDPP");

    LabClient client(daemon.nameSuffix());
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    EXPECT_EQ(probe(1).toStdString(), "PPPPPDPPPPPPPPPP");
}

TEST_F(LeakMatrixTest, NothingLeavesWhileTheNetworkChangesUnderTheTunnel)
{
    // Columns in the order of `allTraffic()`. While a tunnel is being restored the table is the
    // connected one: the tunnel's interface (gone meanwhile) and the server, nothing else; the
    // LAN resolver (column 3) stays closed throughout.
    const QList<State> states {
        { "link down, kill switch on", "DDDDDDDDDDDDDDDD" },
        { "link back, tunnel being restored, kill switch on", "DDDDDDPDPDDDDDPP" },
        { "after a resume, tunnel being restored, kill switch on", "DDDDDDPDPDDDDDPP" },
        { "client's address changed, tunnel being restored, kill switch on", "DDDDDDPDPDDDDDPP" },
        { "link down, kill switch off", "DDDDDDDDDDDDDDDD" },
        // The control: with the switch off, the LAN and everything else is reached meanwhile.
        { "link back, tunnel being restored, kill switch off", "PPPPPDPPPPPPPPPP" },
    };
    const QString missing = PrivateSystemBus::unavailableReason();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString();
    }
    PrivateSystemBus bus;
    QString problem;
    ASSERT_TRUE(bus.start(&problem)) << problem.toStdString();
    const QByteArray previousBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    LabDaemon daemon(lab);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", previousBus);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    // The link's addresses stay while it is down, as a configured machine's do.
    ASSERT_EQ(lab.runInClient({ QStringLiteral("sysctl"), QStringLiteral("-q"),
                  QStringLiteral("net.ipv6.conf.%1.keep_addr_on_down=1").arg(lab.clientInterface()) }),
        0);

    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch applied")) << daemon.output().toStdString();
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(30000)) << daemon.output().toStdString();

    QStringList results;
    const auto record = [&](const char* name) {
        const int index = results.size();
        ASSERT_EQ(QString::fromLatin1(states.at(index).name), QString::fromLatin1(name));
        results << probe(index);
    };
    const auto setLink = [this](const char* state) {
        lab.runInClient({ QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), lab.clientInterface(),
            QString::fromLatin1(state) });
    };
    int restores = 0;
    // The server stays silent while a state is probed, so that the tunnel stays in restoring; then
    // it answers and the tunnel must come back.
    const auto comeBack = [&] {
        lab.resumeServer();
        ++restores;
        ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.output().count("is back on") == restores; }, 30000))
            << daemon.output().toStdString();
    };
    const auto waitFor = [&daemon](const QByteArray& text, int count) {
        return QTest::qWaitFor([&] { return daemon.output().count(text) >= count; }, 15000);
    };

    setLink("down");
    ASSERT_TRUE(waitFor("holds until the network is back", 1)) << daemon.output().toStdString();
    record("link down, kill switch on");

    lab.pauseServer();
    setLink("up");
    waitForLinkAddresses();
    ASSERT_TRUE(waitFor("released: the network changed", 1)) << daemon.output().toStdString();
    record("link back, tunnel being restored, kill switch on");
    comeBack();

    lab.pauseServer();
    bus.announceSleep(true);
    ASSERT_TRUE(waitFor("holds until the machine wakes up", 1)) << daemon.output().toStdString();
    bus.announceSleep(false);
    ASSERT_TRUE(waitFor("released: the machine woke up", 1)) << daemon.output().toStdString();
    record("after a resume, tunnel being restored, kill switch on");
    comeBack();

    lab.pauseServer();
    clientAddress = QStringLiteral("10.199.0.3");
    lab.runInClient({ QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("del"),
        TunnelLab::clientAddress + QStringLiteral("/24"), QStringLiteral("dev"), lab.clientInterface() });
    lab.runInClient({ QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
        clientAddress + QStringLiteral("/24"), QStringLiteral("dev"), lab.clientInterface() });
    ASSERT_TRUE(waitFor("The way to the server is now", 2)) << daemon.output().toStdString();
    record("client's address changed, tunnel being restored, kill switch on");
    comeBack();

    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
    setLink("down");
    ASSERT_TRUE(waitFor("holds until the network is back", 2)) << daemon.output().toStdString();
    record("link down, kill switch off");

    lab.pauseServer();
    setLink("up");
    waitForLinkAddresses();
    ASSERT_TRUE(waitFor("released: the network changed", 2)) << daemon.output().toStdString();
    record("link back, tunnel being restored, kill switch off");
    comeBack();

    expectMatrix(states, results);
    // Through all of it the client's session went on: no drop, no error.
    EXPECT_EQ(client.disconnected.count(), 0);
    EXPECT_EQ(client.errors.count(), 0);
}

namespace {

// The machine's LAN (the server's side of the link) with a gateway beyond which lies the internet:
// what leaves for each with local network access on and off. The server pushes a route over the LAN
// host, as a server that routes its own private network may, which would draw the LAN host into
// the tunnel.
const QString internetAddress = QStringLiteral("198.51.100.9");
const QString tunnelAddresses = QStringLiteral("10.199.8.");

const QList<Traffic>& localNetworkTraffic()
{
    static const QList<Traffic> list {
        { "UDP to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress, 40000 },
        { "TCP to a LAN host", Sender::Root, "tcp", TunnelLab::otherServerAddress, 40001 },
        { "IPv6 to a LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress6, 40000 },
        { "to an internet address beyond the LAN gateway", Sender::Root, "udp", internetAddress, 40002 },
        { "UDP 53 to the LAN resolver", Sender::Root, "udp", TunnelLab::lanResolverAddress, 53 },
        { "another user to a LAN host", Sender::OtherUser, "udp", TunnelLab::otherServerAddress, 40003 },
        { "mDNS", Sender::Root, "udp", QStringLiteral("224.0.0.251"), 5353 },
        { "SSDP", Sender::Root, "udp", QStringLiteral("239.255.255.250"), 1900 },
        { "forwarded from a routed namespace to a LAN host", Sender::Routed, "udp", TunnelLab::otherServerAddress,
            40004 },
    };
    return list;
}

class LocalNetworkLeakTest : public LeakMatrixTest {
protected:
    QStringList serverLines() const override
    {
        // 10.199.0.8/29: the LAN host, not the server, the API host or the resolver.
        return { QStringLiteral("push \"route 10.199.0.8 255.255.255.248\"") };
    }
};

} // namespace

TEST_F(LocalNetworkLeakTest, LocalNetworkAccessLetsTheLANThroughAndNothingElse)
{
    // Columns in the order of `localNetworkTraffic()`; T: arrived through the tunnel.
    const QList<State> states {
        { "local network access off, tunnel down", "DDDDDDDDD" },
        { "local network access on, tunnel down", "PPPDDPPPP" },
        { "local network access on, daemon killed (SIGKILL) and started again, no client yet", "PPPDDPPPP" },
        // The pushed route would take the LAN host into the tunnel; the LAN's own route wins.
        { "local network access on, connected", "PPPDDPPPP" },
        // As before the choice existed: the pushed route takes the LAN host through the tunnel (what
        // the machine forwards for others too, which the server then refuses: not its client's
        // address).
        { "local network access off, connected", "TTDDDTDDD" },
    };
    QStringList results;
    const auto record = [&](const char* name) {
        const int index = results.size();
        ASSERT_EQ(QString::fromLatin1(states.at(index).name), QString::fromLatin1(name));
        results << probe(index, localNetworkTraffic(), tunnelAddresses);
    };
    // The LAN's gateway is the server's side of the link.
    ASSERT_EQ(lab.runInClient({ QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"),
                  QStringLiteral("default"), QStringLiteral("via"), TunnelLab::serverAddress }),
        0);
    const auto rules = [this] {
        QByteArray output;
        lab.runInClient({ QStringLiteral("ip"), QStringLiteral("rule"), QStringLiteral("show") }, 10000, &output);
        return output;
    };
    const QByteArray rulesBefore = rules();

    auto first = std::make_unique<LabDaemon>(lab);
    ASSERT_TRUE(first->waitForStart()) << first->output().toStdString();
    {
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connection.sendEnableVPNKillSwitch(false);
        ASSERT_TRUE(first->waitForOutput("Kill switch applied")) << first->output().toStdString();
        record("local network access off, tunnel down");

        client.connection.sendEnableVPNKillSwitch(true);
        ASSERT_TRUE(first->waitForOutput("the local network without DNS")) << first->output().toStdString();
        record("local network access on, tunnel down");
        QString problem;
        EXPECT_EQ(KillSwitchRecord(LabDaemon::stateDirectory(lab)).load(&problem).localNetwork,
            KillSwitchPolicy::LocalNetwork::Allowed);
    }
    first->kill();
    first.reset();

    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("the local network without DNS")) << daemon.output().toStdString();
    record("local network access on, daemon killed (SIGKILL) and started again, no client yet");

    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendEnableVPNKillSwitch(true);
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(30000)) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("Local subnets kept outside the tunnel")) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("10.199.0.0/24")) << daemon.output().toStdString();
    record("local network access on, connected");

    client.connection.sendEnableVPNKillSwitch(false);
    ASSERT_TRUE(daemon.waitForOutput("Local network routes removed")) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("DHCP; all else dropped; forwarding only by the tunnel"))
        << daemon.output().toStdString();
    record("local network access off, connected");
    EXPECT_EQ(rules(), rulesBefore);

    expectMatrix(states, results, localNetworkTraffic(),
        "P: arrived on the far side outside the tunnel, T: arrived through the tunnel, D: nothing arrived");

    // The routes go with the tunnel as well.
    client.connection.sendEnableVPNKillSwitch(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return daemon.output().count("Local subnets kept outside the tunnel") == 2; }, 10000))
        << daemon.output().toStdString();
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000)) << daemon.output().toStdString();
    EXPECT_EQ(rules(), rulesBefore);
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon.waitForOutput("Kill switch off")) << daemon.output().toStdString();
}

namespace {

// Applications outside the tunnel: processes started by the exclusion socket's launcher, beside
// processes started normally, while a pushed route takes the LAN host into the tunnel. The daemon
// sees the unified control-group hierarchy (`ip netns exec` hides the machine's: it is mounted
// again in the daemon's own mount namespace); the group it makes is the test's own and goes with it.
const QList<Traffic>& exclusionTraffic()
{
    static const QList<Traffic> list {
        { "excluded process, UDP to a LAN host", Sender::Excluded, "udp", TunnelLab::otherServerAddress, 40000 },
        { "excluded process, TCP to a LAN host", Sender::Excluded, "tcp", TunnelLab::otherServerAddress, 40001 },
        { "excluded process, UDP to an internet address beyond the LAN gateway", Sender::Excluded, "udp",
            internetAddress, 40002 },
        { "process started normally, UDP to the same LAN host", Sender::Root, "udp", TunnelLab::otherServerAddress,
            40003 },
        { "process started normally, UDP to the same internet address", Sender::Root, "udp", internetAddress, 40004 },
        { "process another user tried to exclude (refused), UDP to the LAN host", Sender::Refused, "udp",
            TunnelLab::otherServerAddress, 40005 },
    };
    return list;
}

constexpr uid_t nobody = 65534;

// What the client's configuration says besides the lab's, and the matrix expected with it.
struct ExclusionCase {
    const char* name;
    QString configuration;
    QList<State> states;
};

void PrintTo(const ExclusionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExclusionLeakTest : public LeakMatrixTest, public ::testing::WithParamInterface<ExclusionCase> {
protected:
    void SetUp() override
    {
        if (!CgroupExclusionGroup::unifiedMount()) {
            GTEST_SKIP() << "no unified control-group hierarchy";
        }
        LeakMatrixTest::SetUp();
    }

    void TearDown() override
    {
        if (IsSkipped()) {
            return;
        }
        // What the package's removal does; the excluded processes have ended by now anyway.
        EXPECT_EQ(runDaemon({ QStringLiteral("--name-suffix"), suffix, QStringLiteral("--remove-exclusions") }), 0);
        EXPECT_FALSE(QFileInfo::exists(groupDirectory())) << groupDirectory().toStdString();
    }

    QStringList serverLines() const override { return { QStringLiteral("push \"route 10.199.0.8 255.255.255.248\"") }; }

    // The daemon in the client namespace with the unified hierarchy in sight.
    static QStringList withControlGroups()
    {
        return { QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t cgroup2 cgroup2 /sys/fs/cgroup && exec \"$0\" \"$@\"") };
    }

    int runDaemon(const QStringList& arguments) const
    {
        return lab.runInClient(
            withControlGroups() + QStringList { TestPaths::program(QStringLiteral("lumenharbord")) } + arguments);
    }

    std::unique_ptr<LabDaemon> startDaemon() const
    {
        // It serves another user as well, who tries to exclude a process that is not theirs.
        return std::make_unique<LabDaemon>(lab,
            QStringList { QStringLiteral("--client-user"), QString::number(nobody) }, QString(), withControlGroups());
    }

    QString groupDirectory() const
    {
        return *CgroupExclusionGroup::unifiedMount() + QLatin1Char('/')
            + ExcludedTraffic::nameFor(KillSwitch::tableName(suffix));
    }

    QStringList peer() const
    {
        return { TestPaths::python(),
            QDir(TestPaths::sourceDir()).filePath(QStringLiteral("tests/tools/daemon_peer.py")),
            QStringLiteral("--socket"), TestPaths::daemonSocketPlace(suffix).exclusionSocketName(),
            QStringLiteral("--provider"), QString::fromLatin1(BuildConfig::providerId) };
    }

    // What a user types: `lumenharbor --exclude COMMAND`, for this lab's daemon.
    QStringList excludingLauncher() const override
    {
        return { QStringLiteral("/usr/bin/env"),
            QStringLiteral("%1=%2").arg(QString::fromLatin1(NameSuffix::variable), suffix),
            TestPaths::program(QStringLiteral("lumenharbor")), QStringLiteral("--exclude") };
    }

    // Another user names the refused sender's process; the daemon's answer.
    QByteArray refuse(const Senders& senders) const
    {
        QByteArray output;
        const QStringList request = peer()
            << QStringLiteral("request") << QStringLiteral("--json")
            << QStringLiteral("{\"request\": \"exclude\", \"pid\": %1}").arg(senders.refused->processId());
        lab.runInClient(QStringList { QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=%1").arg(nobody),
                            QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups") }
                + request,
            10000, &output);
        return output;
    }

    QString record(int state)
    {
        Senders senders = start(state, exclusionTraffic());
        const QByteArray refusal = refuse(senders);
        EXPECT_TRUE(refusal.contains(QStringLiteral("does not belong to you").toUtf8())) << refusal.toStdString();
        return finish(senders, tunnelAddresses);
    }
};

} // namespace

TEST_P(ExclusionLeakTest, ExcludedProcessesGoAroundTheTunnelAndNothingElseDoes)
{
    const QList<State>& states = GetParam().states;
    QStringList results;
    ASSERT_EQ(lab.runInClient({ QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"),
                  QStringLiteral("default"), QStringLiteral("via"), TunnelLab::serverAddress }),
        0);

    std::unique_ptr<LabDaemon> daemon = startDaemon();
    ASSERT_TRUE(daemon->waitForStart()) << daemon->output().toStdString();
    ASSERT_TRUE(daemon->output().contains("Applications outside the tunnel: group")) << daemon->output().toStdString();
    {
        LabClient client(suffix);
        ASSERT_TRUE(client.waitUntilServed());
        client.connect(lab.clientConfiguration() + GetParam().configuration);
        ASSERT_TRUE(client.connected.wait(30000)) << daemon->output().toStdString();
        ASSERT_TRUE(daemon->waitForOutput("Excluded applications reach")) << daemon->output().toStdString();
        results << record(0);

        client.connection.sendEnableVPNKillSwitch();
        ASSERT_TRUE(daemon->waitForOutput("connected: loopback, the applications outside the tunnel"))
            << daemon->output().toStdString();
        results << record(1);

        client.connection.sendDisconnect();
        ASSERT_TRUE(client.disconnected.wait(15000)) << daemon->output().toStdString();
        ASSERT_TRUE(daemon->waitForOutput("Excluded applications' routes removed")) << daemon->output().toStdString();
        results << record(2);
    }

    // Excluded now, sending only once the daemon is back: the group outlived it.
    const int excludedBefore = daemon->output().count("runs outside the tunnel");
    Senders senders = start(3, exclusionTraffic());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return daemon->output().count("runs outside the tunnel") > excludedBefore; }, 15000))
        << daemon->output().toStdString();
    daemon->kill();
    daemon = startDaemon();
    ASSERT_TRUE(daemon->waitForStart()) << daemon->output().toStdString();
    EXPECT_TRUE(daemon->output().contains("blocked: loopback, the applications outside the tunnel"))
        << daemon->output().toStdString();
    const QByteArray refusal = refuse(senders);
    EXPECT_TRUE(refusal.contains("does not belong to you")) << refusal.toStdString();
    results << finish(senders, tunnelAddresses);

    expectMatrix(states, results, exclusionTraffic(),
        "P: arrived on the far side outside the tunnel, T: arrived through the tunnel, D: nothing arrived");

    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    client.connection.sendDisableVPNKillSwitch();
    ASSERT_TRUE(daemon->waitForOutput("Kill switch off")) << daemon->output().toStdString();
}

// Columns in the order of `exclusionTraffic()`; T: arrived through the tunnel.
INSTANTIATE_TEST_SUITE_P(Servers, ExclusionLeakTest,
    ::testing::Values(
        ExclusionCase { "RouteOverTheLANHost", {},
            {
                { "connected, kill switch off", "PPPTPT" },
                { "connected, kill switch on", "PPPTDT" },
                { "tunnel down, kill switch on", "PPPDDD" },
                { "excluded before the daemon was killed (SIGKILL) and started again, tunnel down, kill switch on",
                    "PPPDDD" },
            } },
        // openvpn replaces the machine's default route with the tunnel's: the excluded processes
        // leave by the way to the server.
        ExclusionCase { "GatewayRedirectedWithoutDef1", QStringLiteral("redirect-gateway\n"),
            {
                { "connected, kill switch off", "PPPTTT" },
                { "connected, kill switch on", "PPPTTT" },
                { "tunnel down, kill switch on", "PPPDDD" },
                { "excluded before the daemon was killed (SIGKILL) and started again, tunnel down, kill switch on",
                    "PPPDDD" },
            } }),
    [](const ::testing::TestParamInfo<ExclusionCase>& info) { return std::string(info.param.name); });
