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

void BM_RawOpenVPN(benchmark::State& state)
{
    // The bare program reads the credentials from a file in the lab's root-only directory.
    const QDir dir(lab->directory());
    QFile credentials(dir.filePath(QStringLiteral("bench-credentials")));
    credentials.open(QIODevice::WriteOnly);
    credentials.write((TunnelLab::username + QLatin1Char('\n') + TunnelLab::password + QLatin1Char('\n')).toUtf8());
    credentials.close();
    QFile configuration(dir.filePath(QStringLiteral("bench-client.conf")));
    configuration.open(QIODevice::WriteOnly);
    configuration.write(
        (lab->clientConfiguration() + QStringLiteral("auth-user-pass %1\n").arg(credentials.fileName())).toUtf8());
    configuration.close();

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QProcess> openvpn = lab->startInClient(
            QStringLiteral("/usr/sbin/openvpn"), { QStringLiteral("--config"), configuration.fileName() });
        QByteArray output;
        if (!waitForOutput(*openvpn, output, "Initialization Sequence Completed", 20000)) {
            state.SkipWithError("openvpn did not connect");
            stopProcess(*openvpn);
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        stopProcess(*openvpn);
    }
    QFile::remove(credentials.fileName());
}

void BM_DaemonConnect(benchmark::State& state)
{
    const QString suffix = QStringLiteral(".bench-%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<QProcess> daemon = lab->startInClient(TestPaths::program(QStringLiteral("lumenharbord")),
        { QStringLiteral("--name-suffix"), suffix, QStringLiteral("--run-directory"),
            QDir(lab->directory()).filePath(QStringLiteral("bench-run")), QStringLiteral("--resolv-conf"),
            lab->clientResolverFile() });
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

    for (auto _ : state) {
        QSignalSpy connected(&connection, &DaemonConnection::vpnConnected);
        QSignalSpy disconnected(&connection, &DaemonConnection::vpnDisconnected);
        QElapsedTimer timer;
        timer.start();
        connection.sendConnect(*configuration);
        if (!connected.wait(20000)) {
            state.SkipWithError("the daemon did not connect");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        connection.sendDisconnect();
        disconnected.wait(15000);
    }
    stopProcess(*daemon);
}

BENCHMARK(BM_RawOpenVPN)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaemonConnect)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
