#include "SimulatedDaemon.h"

#include "TestPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    if (m_process.state() != QProcess::NotRunning) {
        stop();
    }
    // A daemon that was killed had no chance to remove its sockets.
    QFile::remove(socketName());
    QFile::remove(sharedSocketName());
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
    const QString program = TestPaths::program(QStringLiteral("lumenharbord"));
    if (m_launcher.isEmpty()) {
        m_process.start(program, arguments + m_extraArguments);
    } else {
        m_process.start(m_launcher.first(), m_launcher.mid(1) + QStringList { program } + arguments + m_extraArguments);
    }
    if (!m_process.waitForStarted(timeoutMs)) {
        return false;
    }
    return waitForOutput("Started with the simulated engine", timeoutMs);
}

bool SimulatedDaemon::waitForOutput(const QByteArray& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!output().contains(text)) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            return false;
        }
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

int SimulatedDaemon::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    }
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray SimulatedDaemon::output()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

void SimulatedDaemon::discardOutput()
{
    m_process.readAllStandardOutput();
}
