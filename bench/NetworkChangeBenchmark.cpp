// How fast a tunnel comes back after what a laptop goes through, in network namespaces with the
// server beyond the LAN's router and the tunnel redirecting the default gateway: the link down for a
// few seconds and up again, the client's address changed, a suspend and resume. For each, the time
// from the moment the network is back (or the machine woke up) to the first ping answered through
// the tunnel, with lumenharbord, and in the same run, in turns, with the bare openvpn program on the
// same configuration. Reports medians; asserts nothing. Needs root.
//
//   bench_network_change [--runs N] [--down SECONDS]
#include "BuildTree.h"
#include "LabDaemon.h"
#include "PrivateSystemBus.h"
#include "TunnelBench.h"
#include "TunnelLab.h"

#include "core/Crypto.h"
#include "ipc/DaemonConnection.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString ip = QStringLiteral("/usr/sbin/ip");
const QString redirect = QStringLiteral("redirect-gateway def1\n");
// Long enough for openvpn alone to find its way back: its keep-alive gives up after 60 s without an
// answer from the server (the lab's server pushes `keepalive 10 60`), which the packets it sends into
// its own tunnel can stretch to three minutes.
constexpr int GiveUpMs = 240000;

enum class Event { LinkDownAndUp, AddressChanged, Resume };

// The tunnel under measurement: through the daemon or the bare program.
class Tunnel {
public:
    virtual ~Tunnel() = default;
    virtual bool up() = 0;
    virtual void down() = 0;
    virtual void sleep() { }
    virtual void wake() { }
    virtual QString interface() const = 0;
};

class DaemonTunnel : public Tunnel {
public:
    DaemonTunnel(LabDaemon& daemon, PrivateSystemBus& bus, const TunnelLab& lab)
        : m_connection(daemon.place(), 0, nullptr)
        , m_bus(bus)
        , m_configuration(*OpenVPNConfigurationModel::create(QStringLiteral("bench"), QStringLiteral("Bench"),
              lab.clientConfiguration() + redirect, TunnelLab::username, TunnelLab::password))
    {
    }

    bool waitUntilServed()
    {
        return QTest::qWaitFor([this] { return m_connection.isConnected(); }, 15000);
    }

    bool up() override
    {
        QSignalSpy connected(&m_connection, &DaemonConnection::vpnConnected);
        m_connection.sendConnect(m_configuration);
        return connected.wait(20000);
    }
    void down() override
    {
        QSignalSpy disconnected(&m_connection, &DaemonConnection::vpnDisconnected);
        m_connection.sendDisconnect();
        disconnected.wait(15000);
    }
    QString interface() const override { return QStringLiteral("lumenharbor0"); }
    void sleep() override { m_bus.announceSleep(true); }
    void wake() override { m_bus.announceSleep(false); }

private:
    DaemonConnection m_connection;
    PrivateSystemBus& m_bus;
    OpenVPNConfigurationModel m_configuration;
};

class BareTunnel : public Tunnel {
public:
    static constexpr const char* name = "lhbare0";

    BareTunnel(const TunnelLab& lab)
        : m_lab(lab)
        , m_configuration(TunnelBench::writeBareConfiguration(
              lab, redirect + QStringLiteral("dev-type tun\ndev %1\n").arg(QString::fromLatin1(name))))
    {
    }

    bool up() override
    {
        m_process
            = m_lab.startInClient(QStringLiteral("/usr/sbin/openvpn"), { QStringLiteral("--config"), m_configuration });
        if (!m_process->waitForOutput("Initialization Sequence Completed", 20000)) {
            std::fprintf(stderr, "openvpn did not connect:\n%s\n", m_process->output().constData());
            return false;
        }
        return true;
    }
    void down() override
    {
        if (m_process) {
            m_process->stop();
        }
        m_process.reset();
    }
    QString interface() const override { return QString::fromLatin1(name); }
    // A sleeping machine runs nothing.
    void sleep() override { signal(SIGSTOP); }
    void wake() override { signal(SIGCONT); }

private:
    void signal(int number)
    {
        if (m_process && m_process->processId() > 0) {
            ::kill(static_cast<pid_t>(m_process->processId()), number);
        }
    }

    const TunnelLab& m_lab;
    QString m_configuration;
    std::unique_ptr<ChildProcess> m_process;
};

void inClient(const TunnelLab& lab, const QStringList& arguments)
{
    lab.runInClient(QStringList { ip } + arguments);
}

void setLink(const TunnelLab& lab, bool up)
{
    inClient(lab,
        { QStringLiteral("link"), QStringLiteral("set"), lab.clientInterface(),
            up ? QStringLiteral("up") : QStringLiteral("down") });
}

void setClientAddress(const TunnelLab& lab, const QString& from, const QString& to)
{
    inClient(lab,
        { QStringLiteral("addr"), QStringLiteral("del"), from + QStringLiteral("/32"), QStringLiteral("dev"),
            lab.clientInterface() });
    inClient(lab,
        { QStringLiteral("addr"), QStringLiteral("add"), to + QStringLiteral("/32"), QStringLiteral("dev"),
            lab.clientInterface() });
}

// Pings through the tunnel's interface until one is answered; the seconds since `since` that took, -1
// if none was. A ping that may leave by another interface would be answered by the server outside
// the tunnel while the tunnel is still down.
double firstAnswer(const TunnelLab& lab, const QString& interface, const QElapsedTimer& since)
{
    const QString loop = QStringLiteral("until ping -n -q -c 1 -W 0.2 -I %1 %2 >/dev/null 2>&1; do sleep 0.05; done")
                             .arg(interface, TunnelLab::serverTunnelAddress);
    const int result = lab.runInClient({ QStringLiteral("timeout"), QString::number(GiveUpMs / 1000),
                                           QStringLiteral("/bin/sh"), QStringLiteral("-c"), loop },
        GiveUpMs + 5000);
    return result == 0 ? static_cast<double>(since.nsecsElapsed()) / 1e9 : -1;
}

// One event on a tunnel that is up; the time to the first answer after it, -1 if none came.
double measure(TunnelLab& lab, Tunnel& tunnel, Event event, int downSeconds)
{
    if (!tunnel.up()) {
        return -1;
    }
    QString problem;
    QElapsedTimer since;
    switch (event) {
    case Event::LinkDownAndUp:
        setLink(lab, false);
        QTest::qWait(downSeconds * 1000);
        setLink(lab, true);
        since.start();
        lab.addGatewayRoutes(&problem);
        break;
    case Event::AddressChanged:
        since.start();
        setClientAddress(lab, TunnelLab::clientAddress, QStringLiteral("10.199.0.3"));
        lab.addGatewayRoutes(&problem);
        break;
    case Event::Resume:
        tunnel.sleep();
        setLink(lab, false);
        QTest::qWait(downSeconds * 1000);
        setLink(lab, true);
        lab.addGatewayRoutes(&problem);
        since.start();
        tunnel.wake();
        break;
    }
    const double seconds = firstAnswer(lab, tunnel.interface(), since);
    tunnel.down();
    if (event == Event::AddressChanged) {
        setClientAddress(lab, QStringLiteral("10.199.0.3"), TunnelLab::clientAddress);
        lab.addGatewayRoutes(&problem);
    }
    return seconds;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString figures(const std::vector<double>& values)
{
    QStringList texts;
    for (const double value : values) {
        texts << (value < 0 ? QStringLiteral("none") : QString::number(value, 'f', 2));
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Crypto::initialize();
    useBuildTreeByDefault();
    int runs = 3;
    int downSeconds = 3;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--runs")) {
            runs = std::max(1, arguments.at(i + 1).toInt());
        } else if (arguments.at(i) == QLatin1String("--down")) {
            downSeconds = std::max(1, arguments.at(i + 1).toInt());
        }
    }
    QString reason = TunnelLab::unavailableReason();
    if (reason.isEmpty()) {
        reason = PrivateSystemBus::unavailableReason();
    }
    if (!reason.isEmpty()) {
        std::printf("bench_network_change: skipped: %s\n", qPrintable(reason));
        return 0;
    }
    TunnelLab lab;
    PrivateSystemBus bus;
    QString problem;
    if (!lab.setUp(&problem) || !lab.useGateway(&problem) || !bus.start(&problem)) {
        std::printf("bench_network_change: the lab did not come up: %s\n", qPrintable(problem));
        return 1;
    }
    // The daemon hears the private bus's logind, never the machine's.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    LabDaemon daemon(lab);
    if (!daemon.waitForStart()) {
        std::printf("bench_network_change: lumenharbord did not start:\n%s\n", daemon.output().constData());
        return 1;
    }
    DaemonTunnel throughDaemon(daemon, bus, lab);
    if (!throughDaemon.waitUntilServed()) {
        std::printf("bench_network_change: lumenharbord did not serve the client\n");
        return 1;
    }
    BareTunnel bare(lab);

    const std::vector<std::pair<Event, const char*>> events { { Event::LinkDownAndUp, "link down, then up" },
        { Event::AddressChanged, "client's address changed" }, { Event::Resume, "suspend and resume" } };
    std::printf("Time from the event to the first ping answered through the tunnel (s), %d runs, link down %d s\n",
        runs, downSeconds);
    std::printf("%-28s %14s %18s\n", "event", "lumenharbord", "openvpn alone");
    for (const auto& [event, name] : events) {
        std::vector<double> daemonTimes;
        std::vector<double> bareTimes;
        // In turns, so that the load of a shared machine falls on both alike.
        for (int run = 0; run < runs; ++run) {
            daemonTimes.push_back(measure(lab, throughDaemon, event, downSeconds));
            bareTimes.push_back(measure(lab, bare, event, downSeconds));
        }
        std::printf("%-28s %14.2f %18.2f   (each: %s | %s)\n", name, median(daemonTimes), median(bareTimes),
            qPrintable(figures(daemonTimes)), qPrintable(figures(bareTimes)));
        std::fflush(stdout);
    }
    return 0;
}
