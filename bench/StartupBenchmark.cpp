// Start-up and memory of the client next to the floor of any Qt Quick program: a bare window built
// with the same Qt (bench_bare_window). Both are launched in turn, each in a fresh temporary home, on
// one private Xvfb display with the stand-in service and the simulated daemon running; the report
// gives the medians of launch → window mapped, of the resident memory some seconds after the launch
// and, when asked, of the processor time used while idle, with the client's ratio to the floor. The
// Qt Quick backend is the one of the environment (QT_QUICK_BACKEND=software for the software one).
// It reports; it asserts nothing.
// Everything runs in private namespaces (PrivateRun.h): the client's fixed socket names stay apart
// from any client or daemon on the machine.
#include "BuildTree.h"
#include "ChildProcess.h"
#include "PrivateRun.h"
#include "ProcessMeter.h"
#include "SimulatedDaemon.h"
#include "StandinProcess.h"
#include "TestPaths.h"
#include "WindowMapWatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = WindowMapWatcher::Clock;

struct Options {
    int runs = 5;
    int settleSeconds = 10;
    int idleSeconds = 0;
    bool tray = false;
    bool verbose = false;
    // Another build of the client measured in the same run, e.g. an earlier one.
    QString compare;
};

struct Target {
    QString name;
    QString program;
    QProcessEnvironment environment;
};

struct Sample {
    double mappedMs = 0;
    double residentMB = 0;
    double idleCpuPercent = 0;
};

// A fresh home for one launch: the client finds no settings, no QML cache and no fonts cache.
QProcessEnvironment homeEnvironment(const QProcessEnvironment& base, const QTemporaryDir& home)
{
    QProcessEnvironment environment = base;
    const QDir dir(home.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    dir.mkpath(QStringLiteral("run"));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

std::optional<Sample> measure(const Target& target, WindowMapWatcher& watcher, const Options& options)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        return std::nullopt;
    }
    ChildProcess process;
    process.setProcessEnvironment(homeEnvironment(target.environment, home));
    if (!options.verbose) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    const Clock::time_point launched = Clock::now();
    process.start(target.program, QStringList());
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_startup: %s did not start\n", qPrintable(target.name));
        return std::nullopt;
    }
    const auto pid = static_cast<pid_t>(process.processId());
    const std::optional<Clock::time_point> mapped = watcher.waitForWindowOf(pid, launched + std::chrono::seconds(30));
    if (!mapped) {
        std::fprintf(stderr, "bench_startup: %s mapped no window within 30 s\n", qPrintable(target.name));
        process.stop();
        return std::nullopt;
    }
    Sample sample;
    sample.mappedMs = std::chrono::duration<double, std::milli>(*mapped - launched).count();
    std::this_thread::sleep_until(launched + std::chrono::seconds(options.settleSeconds));
    sample.residentMB = static_cast<double>(ProcessMeter::residentKilobytes(pid)) / 1024;
    if (options.idleSeconds > 0) {
        const double before = ProcessMeter::processorSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
        const double after = ProcessMeter::processorSeconds(pid);
        sample.idleCpuPercent = (after - before) * 100 / options.idleSeconds;
    }
    const bool alive = process.state() == QProcess::Running;
    process.stop();
    if (!alive || sample.residentMB <= 0) {
        std::fprintf(stderr, "bench_startup: %s ended before it was measured\n", qPrintable(target.name));
        return std::nullopt;
    }
    return sample;
}

Options parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Start-up and memory of the client against a bare Qt Quick window."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Launches of each program (5)."),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption settle(QStringLiteral("settle"),
        QStringLiteral("Seconds after the launch at which the memory is read (10)."), QStringLiteral("S"),
        QStringLiteral("10"));
    const QCommandLineOption idle(QStringLiteral("idle"),
        QStringLiteral("Seconds of idle processor time measured after that (0: not measured)."), QStringLiteral("S"),
        QStringLiteral("0"));
    const QCommandLineOption tray(QStringLiteral("tray"), QStringLiteral("Run a system tray (trayer) on the display."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Show the programs' output."));
    const QCommandLineOption compare(QStringLiteral("compare"),
        QStringLiteral("Another build of the client to launch in the same turns (e.g. an earlier one)."),
        QStringLiteral("PROGRAM"));
    parser.addOptions({ runs, settle, idle, tray, verbose, compare });
    parser.process(app);
    Options options;
    options.runs = qMax(1, parser.value(runs).toInt());
    options.settleSeconds = qMax(1, parser.value(settle).toInt());
    options.idleSeconds = qMax(0, parser.value(idle).toInt());
    options.tray = parser.isSet(tray);
    options.verbose = parser.isSet(verbose);
    options.compare = parser.value(compare);
    return options;
}

QString backendName()
{
    const QString backend = qEnvironmentVariable("QT_QUICK_BACKEND");
    return backend.isEmpty() ? QStringLiteral("default (OpenGL)") : QStringLiteral("QT_QUICK_BACKEND=") + backend;
}

// The median of one figure for each program and, after the first (the bare window), its ratio to it.
void printRow(
    const char* label, const std::vector<std::vector<Sample>>& samples, double Sample::*field, const char* unit)
{
    std::printf("%-26s", label);
    double floor = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        std::vector<double> values;
        for (const Sample& sample : samples[i]) {
            values.push_back(sample.*field);
        }
        const double value = ProcessMeter::median(values);
        if (i == 0) {
            floor = value;
            std::printf(" %10.2f", value);
        } else {
            std::printf(" %10.2f (%.2f x)", value, floor > 0 ? value / floor : 0.0);
        }
    }
    std::printf("   %s\n", unit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useBuildTreeByDefault();
    const Options options = parseOptions(app);
    if (!PrivateRun::isPrivate()) {
        return PrivateRun::relaunch(argc, argv,
            {
                QStringLiteral("/usr/bin/python3"),
                TestPaths::sourceDir() + QStringLiteral("/tests/support/run-with-xvfb.py"),
                QStringLiteral("--"),
            });
    }

    StandinProcess standin(StandinProcess::Options { false, {}, {} });
    QString problem;
    if (!standin.start(&problem)) {
        std::fprintf(stderr, "bench_startup: the stand-in did not start: %s\n", qPrintable(problem));
        return 1;
    }
    // On the default socket name, which is private to this mount namespace.
    SimulatedDaemon daemon({ QStringLiteral("--name-suffix"), QString() });
    if (!daemon.start()) {
        std::fprintf(stderr, "bench_startup: the simulated daemon did not start\n");
        return 1;
    }
    ChildProcess trayer;
    if (options.tray) {
        trayer.start(QStringLiteral("trayer"), QStringList());
        trayer.waitForStarted();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    WindowMapWatcher watcher;
    if (!watcher.isConnected()) {
        std::fprintf(stderr, "bench_startup: cannot connect to the X display\n");
        return 1;
    }

    std::vector<Target> targets {
        { QStringLiteral("bare window"), QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window"),
            QProcessEnvironment::systemEnvironment() },
        { QStringLiteral("client"), TestPaths::program(QStringLiteral("lumenharbor")), standin.clientEnvironment() },
    };
    if (!options.compare.isEmpty()) {
        targets.push_back({ QStringLiteral("compared"), options.compare, standin.clientEnvironment() });
    }
    std::printf("bench_startup: %d runs each, backend %s, memory at %d s%s%s\n", options.runs,
        qPrintable(backendName()), options.settleSeconds,
        options.idleSeconds > 0 ? qPrintable(QStringLiteral(", idle processor time over %1 s").arg(options.idleSeconds))
                                : "",
        options.tray ? ", with a system tray" : "");
    // One launch of each first, not counted, so that both start with the files in the page cache.
    std::vector<std::vector<Sample>> samples(targets.size());
    for (int run = 0; run <= options.runs; ++run) {
        for (size_t i = 0; i < targets.size(); ++i) {
            const std::optional<Sample> sample = measure(targets[i], watcher, options);
            daemon.discardOutput();
            if (!sample) {
                return 1;
            }
            std::printf("%s %-12s mapped %8.1f ms  resident %7.1f MB", run == 0 ? "warm-up" : "run    ",
                qPrintable(targets[i].name), sample->mappedMs, sample->residentMB);
            if (options.idleSeconds > 0) {
                std::printf("  idle %.2f %%", sample->idleCpuPercent);
            }
            std::printf("\n");
            std::fflush(stdout);
            if (run > 0) {
                samples[i].push_back(*sample);
            }
        }
    }
    std::printf("\nmedians (ratio to the bare window)\n%-26s", "");
    for (const Target& target : targets) {
        std::printf(" %-17s", qPrintable(target.name));
    }
    std::printf("\n");
    if (!options.compare.isEmpty()) {
        std::printf("compared: %s\n", qPrintable(options.compare));
    }
    printRow("launch -> window mapped", samples, &Sample::mappedMs, "ms");
    printRow("resident memory", samples, &Sample::residentMB, "MB");
    if (options.idleSeconds > 0) {
        printRow("idle processor time", samples, &Sample::idleCpuPercent, "% of a core");
    }
    trayer.stop();
    return 0;
}
