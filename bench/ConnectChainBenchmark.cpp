// The whole connect as a user presses it, in network namespaces: the client's controller from
// connectToVPN through the account check and the connect request (answered by the stand-in service
// on loopback) and lumenharbord with its OpenVPN engine to VPN_CONNECTED, next to the bare openvpn
// program with the same configuration reaching "Initialization Sequence Completed". The two
// alternate, so that the load of a shared machine falls on both alike; the counters give the medians
// and what the chain adds (the goal: at most 60 ms), and, as the stand-in's share of it, the two
// requests sent straight to the stand-in. Needs root; reports nothing otherwise.
#include "BuildTree.h"
#include "ControllerSession.h"
#include "LabDaemon.h"
#include "PrivateRun.h"
#include "ProcessMeter.h"
#include "StandinProcess.h"
#include "TunnelBench.h"
#include "TunnelLab.h"

#include "core/Crypto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace {

TunnelLab* lab = nullptr;
ControllerSession* session = nullptr;
StandinProcess* standin = nullptr;
QString serverUid;

// The service's own share of the chain: the account check and the connect request sent straight to
// the stand-in (which verifies the password with scrypt on each), in seconds; -1 on a failure.
double serviceRoundTrips()
{
    const QMap<QString, QString> credentials { { QStringLiteral("emailaddress"), StandinProcess::demoEmail },
        { QStringLiteral("password"), StandinProcess::demoPassword } };
    QMap<QString, QString> connect = credentials;
    connect.insert(QStringLiteral("configuration"), serverUid);
    QElapsedTimer timer;
    timer.start();
    const QUrl api = standin->accountApi();
    const bool answered
        = standin->request("POST", QUrl(api.toString() + QStringLiteral("/account")), credentials).status == 200
        && standin->request("POST", QUrl(api.toString() + QStringLiteral("/connect")), connect).status == 200;
    return answered ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}

// The service's first server for the demo account, with the lab's server in place of its OpenVPN
// part: the connect request names a server the service knows, and the tunnel goes to the lab.
bool useLabServer(SettingsManager& settings)
{
    const auto available = settings.fetchAvailableConfigurationsListModel();
    const std::optional<ConfigurationModel> first = available ? available->first() : std::nullopt;
    const auto openvpn = ConfigurationOpenVPNModel::create(lab->clientConfiguration(), std::nullopt, std::nullopt,
        std::nullopt, TunnelLab::username, TunnelLab::password, {});
    if (!first || !openvpn) {
        return false;
    }
    const ConfigurationFlags flags = first->getFlags()
        & ~ConfigurationFlags(ConfigurationFlag::IncludeClientUsername | ConfigurationFlag::IncludeClientPassword);
    const auto labServer = ConfigurationModel::create(
        first->getUid(), first->getName(), first->getCountry(), flags, first->getTags(), *openvpn);
    if (!labServer) {
        return false;
    }
    serverUid = first->getUid();
    settings.storeConfigurationListModel(std::vector<ConfigurationModel> { *labServer });
    return true;
}

void BM_ConnectChain(benchmark::State& state)
{
    const QString bareConfiguration = TunnelBench::writeBareConfiguration(*lab);
    // Not counted: the first connect of each warms the page cache, the TLS session and the daemon.
    const double warmBare = TunnelBench::bareConnect(*lab, bareConfiguration);
    const double warmChain = session->connect(20000);
    if (warmBare < 0 || warmChain < 0 || !session->disconnect(15000)) {
        state.SkipWithError(warmBare < 0 ? "openvpn did not connect" : "the chain did not connect");
        return;
    }
    std::vector<double> bare;
    std::vector<double> chain;
    std::vector<double> service;
    for (auto _ : state) {
        const double bareSeconds = TunnelBench::bareConnect(*lab, bareConfiguration);
        const double chainSeconds = session->connect(20000);
        if (bareSeconds < 0 || chainSeconds < 0 || !session->disconnect(15000)) {
            state.SkipWithError(bareSeconds < 0 ? "openvpn did not connect" : "the chain did not connect");
            break;
        }
        const double serviceSeconds = serviceRoundTrips();
        if (serviceSeconds < 0) {
            state.SkipWithError("the stand-in did not answer");
            break;
        }
        bare.push_back(bareSeconds * 1000);
        chain.push_back(chainSeconds * 1000);
        service.push_back(serviceSeconds * 1000);
        state.SetIterationTime(chainSeconds);
    }
    if (!chain.empty()) {
        const double bareMedian = ProcessMeter::median(bare);
        const double chainMedian = ProcessMeter::median(chain);
        const double serviceMedian = ProcessMeter::median(service);
        state.counters["bare_openvpn_ms"] = bareMedian;
        state.counters["chain_ms"] = chainMedian;
        state.counters["added_ms"] = chainMedian - bareMedian;
        // The two requests answered by the stand-in alone, and what is left for the client's chain.
        state.counters["service_ms"] = serviceMedian;
        state.counters["client_added_ms"] = chainMedian - bareMedian - serviceMedian;
    }
}

BENCHMARK(BM_ConnectChain)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useBuildTreeByDefault();
    const QString reason = TunnelLab::unavailableReason();
    if (!reason.isEmpty()) {
        std::printf("bench_connect_chain: skipped: %s\n", qPrintable(reason));
        return 0;
    }
    if (!PrivateRun::isPrivate()) {
        return PrivateRun::relaunch(argc, argv);
    }
    Crypto::initialize();

    TunnelLab tunnelLab;
    QString problem;
    if (!tunnelLab.setUp(&problem)) {
        std::printf("bench_connect_chain: the lab did not come up: %s\n", qPrintable(problem));
        return 1;
    }
    lab = &tunnelLab;
    StandinProcess standinProcess(StandinProcess::Options { false, {}, {} });
    if (!standinProcess.start(&problem)) {
        std::printf("bench_connect_chain: the stand-in did not start: %s\n", qPrintable(problem));
        return 1;
    }
    standinProcess.exportClientVariables();
    standin = &standinProcess;
    LabDaemon daemon(tunnelLab);
    if (!daemon.waitForStart()) {
        std::printf("bench_connect_chain: lumenharbord did not start: %s\n", daemon.output().constData());
        return 1;
    }
    int result = 0;
    {
        ControllerSession controllerSession;
        if (!controllerSession.signIn(&problem) || !useLabServer(controllerSession.settings())
            || !controllerSession.startController(daemon.nameSuffix(), 0, &problem)) {
            std::printf("bench_connect_chain: the controller is not ready: %s\n", qPrintable(problem));
            result = 1;
        } else {
            session = &controllerSession;
            benchmark::Initialize(&argc, argv);
            // The logger echoes every line to standard output; the report goes to standard error.
            benchmark::ConsoleReporter reporter;
            reporter.SetOutputStream(&std::cerr);
            reporter.SetErrorStream(&std::cerr);
            if (!std::freopen("/dev/null", "w", stdout)) {
                return 1;
            }
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::Shutdown();
            session = nullptr;
        }
    }
    daemon.stop();
    lab = nullptr;
    return result;
}
