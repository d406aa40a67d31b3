#include "LabDaemon.h"

#include "TestPaths.h"
#include "TunnelLab.h"

#include <QDir>
#include <QFile>

LabDaemon::LabDaemon(
    const TunnelLab& lab, QStringList extraArguments, QString runDirectory, const QStringList& launcher)
{
    static int counter = 0;
    ++counter;
    m_nameSuffix = nameSuffix(lab);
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
        + m_readiness.handOver(m_process) + extraArguments;
    if (launcher.isEmpty()) {
        lab.startInClient(m_process, program, arguments);
    } else {
        lab.startInClient(m_process, launcher.first(), launcher.mid(1) + QStringList { program } + arguments);
    }
    m_readiness.closeWriteEnd();
}

LabDaemon::~LabDaemon()
{
    stop();
    // A daemon that was killed had no chance to remove its sockets.
    QFile::remove(place().socketName());
    QFile::remove(place().sharedSocketName());
    QFile::remove(place().exclusionSocketName());
    QFile::remove(place().sharedExclusionSocketName());
}

DaemonSocketPlace LabDaemon::place() const
{
    return TestPaths::daemonSocketPlace(m_nameSuffix);
}

bool LabDaemon::waitForStart()
{
    const bool ready = m_readiness.waitUntilReady();
    // Its log up to there, for the tests that read what it did on the way.
    m_process.readWritten();
    return ready;
}

QString LabDaemon::nameSuffix(const TunnelLab& lab)
{
    return QStringLiteral(".lab-") + lab.id();
}

QString LabDaemon::stateDirectory(const TunnelLab& lab)
{
    return QDir(lab.directory()).filePath(QStringLiteral("daemon-state"));
}

QString LabDaemon::describe() const
{
    return QStringLiteral("state %1 error %2").arg(m_process.state()).arg(m_process.errorString());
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
