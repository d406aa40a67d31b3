#include "LabDaemon.h"

#include "TestPaths.h"
#include "TunnelLab.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

LabDaemon::LabDaemon(
    const TunnelLab& lab, QStringList extraArguments, QString runDirectory, const QStringList& launcher)
{
    static int counter = 0;
    m_nameSuffix = QStringLiteral(".lab-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_runDirectory = runDirectory.isEmpty()
        ? QDir(lab.directory()).filePath(QStringLiteral("daemon-run%1").arg(counter))
        : runDirectory;
    const QString logDirectory = QDir(lab.directory()).filePath(QStringLiteral("daemon-log%1").arg(counter));
    QDir().mkdir(logDirectory);
    const QString program = TestPaths::program(QStringLiteral("lumenharbord"));
    const QStringList arguments = QStringList { QStringLiteral("--name-suffix"), m_nameSuffix,
        QStringLiteral("--socket-directory"), place().directory(), QStringLiteral("--run-directory"), m_runDirectory,
        QStringLiteral("--state-directory"), stateDirectory(lab), QStringLiteral("--resolv-conf"),
        lab.clientResolverFile(), QStringLiteral("--log-directory"), logDirectory }
        + extraArguments;
    m_process = launcher.isEmpty()
        ? lab.startInClient(program, arguments)
        : lab.startInClient(launcher.first(), launcher.mid(1) + QStringList { program } + arguments);
}

LabDaemon::~LabDaemon()
{
    stop();
    // A daemon that was killed had no chance to remove its sockets.
    QFile::remove(place().socketName());
    QFile::remove(place().sharedSocketName());
}

DaemonSocketPlace LabDaemon::place() const
{
    return TestPaths::daemonSocketPlace(m_nameSuffix);
}

QString LabDaemon::stateDirectory(const TunnelLab& lab)
{
    return QDir(lab.directory()).filePath(QStringLiteral("daemon-state"));
}

QString LabDaemon::describe() const
{
    return QStringLiteral("state %1 error %2").arg(m_process->state()).arg(m_process->errorString());
}

int LabDaemon::stop()
{
    if (m_process->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
    }
    if (!m_process->waitForFinished(15000)) {
        m_process->kill();
        m_process->waitForFinished();
        return -1;
    }
    output();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void LabDaemon::kill()
{
    if (m_process->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
        m_process->waitForFinished(15000);
    }
    output();
}

QByteArray LabDaemon::output()
{
    m_output += m_process->readAll();
    return m_output;
}

bool LabDaemon::waitForOutput(const QByteArray& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!output().contains(text)) {
        if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
            return false;
        }
        // The client's commands go out from the event loop.
        QTest::qWait(20);
    }
    return true;
}

qint64 LabDaemon::openvpnProcessId() const
{
    const QByteArray file = QDir(m_runDirectory).filePath(QStringLiteral("openvpn.conf")).toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(file)) {
            return pid.toLongLong();
        }
    }
    return 0;
}
