// Time to a working tunnel in network namespaces: VPN_CONNECT to VPN_CONNECTED through lumenharbord
// with its OpenVPN engine, next to the bare openvpn program with the same configuration reaching
// "Initialization Sequence Completed". The difference is what the daemon adds (the goal: at most
// 30 ms). Needs root; reports nothing otherwise.
#include "TestPaths.h"
#include "TunnelLab.h"

#include "core/Crypto.h"
#include "ipc/DaemonConnection.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

TunnelLab* lab = nullptr;

bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            return false;
        }
        process.waitForReadyRead(5);
        output += process.readAll();
    }
    return true;
}

void stopProcess(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
}

// One connect of the bare program: start to "Initialization Sequence Completed", in seconds; a
// negative value when it did not connect.
double rawConnect(const QString& configuration)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProcess> openvpn
        = lab->startInClient(QStringLiteral("/usr/sbin/openvpn"), { QStringLiteral("--config"), configuration });
    QByteArray output;
    const bool connected = waitForOutput(*openvpn, output, "Initialization Sequence Completed", 20000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    stopProcess(*openvpn);
    return connected ? seconds : -1;
}

// One connect through the daemon: VPN_CONNECT sent to VPN_CONNECTED received, in seconds.
double daemonConnect(DaemonConnection& connection, const OpenVPNConfigurationModel& configuration)
{
    QSignalSpy connected(&connection, &DaemonConnection::vpnConnected);
    QSignalSpy disconnected(&connection, &DaemonConnection::vpnDisconnected);
    QElapsedTimer timer;
    timer.start();
    connection.sendConnect(configuration);
    if (!connected.wait(20000)) {
        return -1;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    connection.sendDisconnect();
    disconnected.wait(15000);
    return seconds;
}

// The two alternate, so that the load of a shared machine falls on both alike. The iteration time
// is the daemon's; the counters give both means and the difference.
void BM_ConnectTime(benchmark::State& state)
{
    // The bare program reads the credentials from a file in the lab's root-only directory.
    const QDir dir(lab->directory());
    QFile credentials(dir.filePath(QStringLiteral("bench-credentials")));
    credentials.open(QIODevice::WriteOnly);
    credentials.write((TunnelLab::username + QLatin1Char('\n') + TunnelLab::password + QLatin1Char('\n')).toUtf8());
    credentials.close();
    QFile rawConfiguration(dir.filePath(QStringLiteral("bench-client.conf")));
    rawConfiguration.open(QIODevice::WriteOnly);
    rawConfiguration.write(
        (lab->clientConfiguration() + QStringLiteral("auth-user-pass %1\n").arg(credentials.fileName())).toUtf8());
    rawConfiguration.close();

    const QString suffix = QStringLiteral(".bench-%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<QProcess> daemon = lab->startInClient(TestPaths::program(QStringLiteral("lumenharbord")),
        { QStringLiteral("--name-suffix"), suffix, QStringLiteral("--run-directory"),
            dir.filePath(QStringLiteral("bench-run")), QStringLiteral("--state-directory"),
            dir.filePath(QStringLiteral("bench-state")), QStringLiteral("--resolv-conf"), lab->clientResolverFile() });
    QByteArray output;
    if (!waitForOutput(*daemon, output, "Started with the OpenVPN engine", 15000)) {
        state.SkipWithError("lumenharbord did not start");
        return;
    }
    DaemonConnection connection(suffix, 0, nullptr);
    if (!QTest::qWaitFor([&connection] { return connection.isConnected(); }, 15000)) {
        state.SkipWithError("lumenharbord did not serve the client");
        stopProcess(*daemon);
        return;
    }
    const auto configuration = OpenVPNConfigurationModel::create(QStringLiteral("bench"), QStringLiteral("Bench"),
        lab->clientConfiguration(), TunnelLab::username, TunnelLab::password);

    double rawTotal = 0;
    double daemonTotal = 0;
    for (auto _ : state) {
        const double raw = rawConnect(rawConfiguration.fileName());
        const double throughDaemon = daemonConnect(connection, *configuration);
        if (raw < 0 || throughDaemon < 0) {
            state.SkipWithError(raw < 0 ? "openvpn did not connect" : "the daemon did not connect");
            break;
        }
        rawTotal += raw;
        daemonTotal += throughDaemon;
        state.SetIterationTime(throughDaemon);
    }
    const double runs = static_cast<double>(state.iterations());
    if (runs > 0) {
        state.counters["raw_openvpn_ms"] = rawTotal * 1000 / runs;
        state.counters["daemon_ms"] = daemonTotal * 1000 / runs;
        state.counters["added_ms"] = (daemonTotal - rawTotal) * 1000 / runs;
    }
    stopProcess(*daemon);
    QFile::remove(credentials.fileName());
}

BENCHMARK(BM_ConnectTime)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Crypto::initialize();
    // Run by hand from the build tree: the programs are next to the benchmarks.
    if (qEnvironmentVariableIsEmpty("LUMENHARBOR_BINARY_DIR")) {
        qputenv("LUMENHARBOR_BINARY_DIR",
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    }
    const QString reason = TunnelLab::unavailableReason();
    if (!reason.isEmpty()) {
        std::printf("bench_tunnel_connect: skipped: %s\n", qPrintable(reason));
        return 0;
    }
    TunnelLab tunnelLab;
    QString problem;
    if (!tunnelLab.setUp(&problem)) {
        std::printf("bench_tunnel_connect: the lab did not come up: %s\n", qPrintable(problem));
        return 1;
    }
    lab = &tunnelLab;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lab = nullptr;
    return 0;
}
