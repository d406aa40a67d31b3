// Time to a working tunnel in network namespaces: VPN_CONNECT to VPN_CONNECTED through lumenharbord
// with its OpenVPN engine, next to the bare openvpn program with the same configuration reaching
// "Initialization Sequence Completed". The difference is what the daemon adds (the goal: at most
// 30 ms). Needs root; reports nothing otherwise.
#include "BuildTree.h"
#include "LabDaemon.h"
#include "TunnelBench.h"
#include "TunnelLab.h"

#include "core/Crypto.h"
#include "ipc/DaemonConnection.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

TunnelLab* lab = nullptr;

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
    const QString bareConfiguration = TunnelBench::writeBareConfiguration(*lab);
    LabDaemon daemon(*lab);
    if (!daemon.waitForStart()) {
        std::fprintf(stderr, "lumenharbord did not start:\n%s\n", daemon.output().constData());
        state.SkipWithError("lumenharbord did not start");
        return;
    }
    DaemonConnection connection(daemon.place(), 0, nullptr);
    if (!QTest::qWaitFor([&connection] { return connection.isConnected(); }, 15000)) {
        state.SkipWithError("lumenharbord did not serve the client");
        return;
    }
    const auto configuration = OpenVPNConfigurationModel::create(QStringLiteral("bench"), QStringLiteral("Bench"),
        lab->clientConfiguration(), TunnelLab::username, TunnelLab::password);

    double rawTotal = 0;
    double daemonTotal = 0;
    for (auto _ : state) {
        const double raw = TunnelBench::bareConnect(*lab, bareConfiguration);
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
}

BENCHMARK(BM_ConnectTime)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Crypto::initialize();
    useBuildTreeByDefault();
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
