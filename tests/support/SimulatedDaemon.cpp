#include "SimulatedDaemon.h"

#include "ReadinessPipe.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <grp.h>
#include <unistd.h>

SimulatedDaemon::SimulatedDaemon(QStringList extraArguments, QStringList launcher)
    : m_logDirectory(QDir::tempPath() + QStringLiteral("/lumenharbord-test-logs-XXXXXX"))
    , m_extraArguments(std::move(extraArguments))
    , m_launcher(std::move(launcher))
{
    static int counter = 0;
    m_nameSuffix = QStringLiteral(".sim-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

SimulatedDaemon::~SimulatedDaemon()
{
    stop();
    // A daemon that was killed had no chance to remove its sockets.
    QFile::remove(socketName());
    QFile::remove(sharedSocketName());
    QFile::remove(place().exclusionSocketName());
    QFile::remove(place().sharedExclusionSocketName());
}

DaemonSocketPlace SimulatedDaemon::place() const
{
    return TestPaths::daemonSocketPlace(m_nameSuffix);
}

QString SimulatedDaemon::socketName() const
{
    return place().socketName();
}

QString SimulatedDaemon::sharedSocketName() const
{
    return place().sharedSocketName();
}

uid_t SimulatedDaemon::daemonUid()
{
    return ::geteuid();
}

QString SimulatedDaemon::clientGroup()
{
    const group* entry = ::getgrgid(::getegid());
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
}

bool SimulatedDaemon::start(int timeoutMs)
{
    QStringList arguments { QStringLiteral("--simulate"), QStringLiteral("--name-suffix"), m_nameSuffix,
        QStringLiteral("--socket-directory"), place().directory(), QStringLiteral("--log-directory"), logDirectory() };
    if (::geteuid() != 0) {
        arguments << QStringLiteral("--client-group") << clientGroup();
    }
    ReadinessPipe readiness;
    arguments << readiness.handOver(m_process);
    const QString program = TestPaths::program(QStringLiteral("lumenharbord"));
    const bool started = m_launcher.isEmpty()
        ? m_process.startProgram(program, arguments + m_extraArguments, timeoutMs)
        : m_process.startProgram(
            m_launcher.first(), m_launcher.mid(1) + QStringList { program } + arguments + m_extraArguments, timeoutMs);
    if (!started) {
        return false;
    }
    const bool ready = readiness.waitUntilReady(timeoutMs);
    m_process.readWritten();
    return ready;
}

int SimulatedDaemon::stop(int timeoutMs)
{
    return m_process.stop(SIGTERM, timeoutMs);
}
