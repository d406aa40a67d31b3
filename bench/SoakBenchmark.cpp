// A long run of connects: cycles of connect and disconnect through the client's controller (account
// check and connect request against the stand-in service, then the daemon with its simulated engine).
// Reports the time per cycle and the resident memory of this process (the client's side) and of the
// daemon at cycle 100 and at the last cycle (the goal: under 1 MB of growth each between the two),
// with the number of entries in the events list, which keeps every event of the run by design.
// It reports; it asserts nothing.
#include "BuildTree.h"
#include "ControllerSession.h"
#include "PrivateRun.h"
#include "ProcessMeter.h"
#include "SimulatedDaemon.h"
#include "StandinProcess.h"

#include "core/Crypto.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

struct Memory {
    long client = 0;
    long daemon = 0;
};

Memory readMemory(SimulatedDaemon& daemon)
{
    return { ProcessMeter::residentKilobytes(),
        ProcessMeter::residentKilobytes(static_cast<pid_t>(daemon.process().processId())) };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useBuildTreeByDefault();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Connect and disconnect cycles through the client's controller."));
    parser.addHelpOption();
    const QCommandLineOption cyclesOption(
        QStringLiteral("cycles"), QStringLiteral("Cycles to run (1000)."), QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOption(cyclesOption);
    parser.process(app);
    const int cycles = qMax(100, parser.value(cyclesOption).toInt());
    if (!PrivateRun::isPrivate()) {
        return PrivateRun::relaunch(argc, argv);
    }
    Crypto::initialize();
    // The logger echoes every line to standard output; the report goes to standard error instead.
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 1;
    }

    StandinProcess standin(StandinProcess::Options { false, {}, {} });
    QString problem;
    if (!standin.start(&problem)) {
        std::fprintf(stderr, "bench_soak: the stand-in did not start: %s\n", qPrintable(problem));
        return 1;
    }
    standin.exportClientVariables();
    SimulatedDaemon daemon;
    if (!daemon.start()) {
        std::fprintf(stderr, "bench_soak: the simulated daemon did not start\n");
        return 1;
    }
    ControllerSession session;
    if (!session.signIn(&problem)
        || !session.startController(daemon.nameSuffix(), SimulatedDaemon::daemonUid(), &problem)) {
        std::fprintf(stderr, "bench_soak: the controller is not ready: %s\n", qPrintable(problem));
        return 1;
    }

    std::fprintf(stderr, "bench_soak: %d connect/disconnect cycles\n", cycles);
    std::vector<double> cycleMs;
    Memory atHundred;
    QElapsedTimer total;
    total.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QElapsedTimer timer;
        timer.start();
        if (session.connect(20000) < 0 || !session.disconnect(20000)) {
            std::fprintf(stderr, "bench_soak: cycle %d did not connect and disconnect\n", cycle);
            return 1;
        }
        cycleMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        daemon.discardOutput();
        if (cycle == 100 || cycle == cycles || cycle % 100 == 0) {
            const Memory memory = readMemory(daemon);
            if (cycle == 100) {
                atHundred = memory;
            }
            std::fprintf(stderr, "cycle %5d  client %7ld kB  daemon %7ld kB  events %6zu  median cycle %.1f ms\n",
                cycle, memory.client, memory.daemon, session.events().events().size(), ProcessMeter::median(cycleMs));
            std::fflush(stderr);
        }
    }
    const Memory atEnd = readMemory(daemon);
    const double mean = std::accumulate(cycleMs.begin(), cycleMs.end(), 0.0) / static_cast<double>(cycleMs.size());
    std::fprintf(stderr, "\ntime per cycle: median %.1f ms, mean %.1f ms (%d cycles in %.1f s)\n",
        ProcessMeter::median(cycleMs), mean, cycles, static_cast<double>(total.elapsed()) / 1000);
    std::fprintf(stderr,
        "resident memory growth from cycle 100 to cycle %d: client %+ld kB (%ld -> %ld), daemon %+ld kB (%ld -> %ld)\n",
        cycles, atEnd.client - atHundred.client, atHundred.client, atEnd.client, atEnd.daemon - atHundred.daemon,
        atHundred.daemon, atEnd.daemon);
    return 0;
}
