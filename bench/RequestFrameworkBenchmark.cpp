// Memory of a long-running client: 10,000 API requests through the request framework, answered by
// the network test double, with the resident set size before and after. Finished network requests,
// operations and postponing timers must be released, so the growth should stay within a few MB.
// Reports only.
#include "core/Crypto.h"
#include "core/SettingsManager.h"
#include "core/SettingsManagerQA.h"
#include "network/BaseRequest.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QUrl endpoint(QStringLiteral("https://api.example.test/bench"));

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs count requests, batch at a time, each released by its owner once it has reported.
void runRequests(NetworkManager& network, SettingsManager& settings, int count, int batch)
{
    for (int done = 0; done < count; done += batch) {
        std::vector<std::unique_ptr<BaseRequest>> requests;
        int finished = 0;
        QEventLoop loop;
        for (int i = 0; i < batch; ++i) {
            auto request
                = std::make_unique<BaseRequest>(&network, &settings, endpoint, QStringLiteral("Bench"), nullptr);
            QObject::connect(request.get(), &BaseRequest::completed, &loop, [&] {
                if (++finished == batch) {
                    loop.quit();
                }
            });
            request->execute();
            requests.push_back(std::move(request));
        }
        loop.exec();
        requests.clear();
        // Deliver the deferred deletions of the finished network requests and operations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void BM_TenThousandRequests(benchmark::State& state)
{
    SettingsManagerQA::enable();
    NetworkManagerQA::enable();
    NetworkManagerQA::post(endpoint).returnJson({ { QStringLiteral("ok"), true } });
    NetworkManager network;
    SettingsManager settings;
    settings.storeProviderModel(ProviderModel::create(QStringLiteral("bench-node"), QStringLiteral("enabled")));

    // Warm-up: caches, first allocations of the event loop and the logger.
    runRequests(network, settings, 200, 100);
    const long before = residentKilobytes();
    long after = before;
    for (auto _ : state) {
        runRequests(network, settings, static_cast<int>(state.range(0)), 100);
        after = residentKilobytes();
    }
    state.counters["rss_before_kb"] = static_cast<double>(before);
    state.counters["rss_after_kb"] = static_cast<double>(after);
    state.counters["rss_growth_kb"] = static_cast<double>(after - before);
    state.counters["leftover_network_requests"] = static_cast<double>(network.findChildren<QObject*>().size() - 1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    NetworkManagerQA::disable();
    SettingsManagerQA::enabled = false;
}
BENCHMARK(BM_TenThousandRequests)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    Crypto::initialize();
    // The logger echoes every request to stdout; the report goes to stderr instead.
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
