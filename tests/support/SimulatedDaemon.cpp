#include "SimulatedDaemon.h"

#include "ReadinessPipe.h"
#include "TestPaths.h"
#include "ipc/ClientEndpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <grp.h>
#include <unistd.h>

SimulatedDaemon::SimulatedDaemon(QStringList extraArguments)
    : m_logDirectory(QDir::tempPath() + QStringLiteral("/lumenharbord-test-logs-XXXXXX"))
    , m_extraArguments(std::move(extraArguments))
{
    static int counter = 0;
    m_nameSuffix = QStringLiteral(".sim-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

SimulatedDaemon::~SimulatedDaemon()
{
    stop();
    // A daemon that was killed had no chance to remove its socket.
    QFile::remove(socketName());
}

QString SimulatedDaemon::socketName() const
{
    return ClientEndpoint::socketName(m_nameSuffix);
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
        QStringLiteral("--log-directory"), logDirectory() };
    if (::geteuid() != 0) {
        arguments << QStringLiteral("--client-group") << clientGroup();
    }
    ReadinessPipe readiness;
    arguments << readiness.handOver(m_process);
    if (!m_process.startProgram(
            TestPaths::program(QStringLiteral("lumenharbord")), arguments + m_extraArguments, timeoutMs)) {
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
