#include "TunnelBench.h"

#include "ChildProcess.h"
#include "TestPaths.h"
#include "TunnelLab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace TunnelBench {

QString socketDirectory(const TunnelLab& lab)
{
    return QDir(lab.directory()).filePath(QStringLiteral("bench-socket"));
}

std::unique_ptr<QProcess> startDaemon(const TunnelLab& lab, const QString& suffix)
{
    const QDir dir(lab.directory());
    std::unique_ptr<QProcess> daemon = lab.startInClient(TestPaths::program(QStringLiteral("lumenharbord")),
        { QStringLiteral("--name-suffix"), suffix, QStringLiteral("--socket-directory"), socketDirectory(lab),
            QStringLiteral("--run-directory"), dir.filePath(QStringLiteral("bench-run")),
            QStringLiteral("--state-directory"), dir.filePath(QStringLiteral("bench-state")),
            QStringLiteral("--resolv-conf"), lab.clientResolverFile() });
    QByteArray output;
    if (!ChildProcess::waitForOutput(*daemon, output, "Started with the OpenVPN engine", 15000)) {
        std::fprintf(stderr, "lumenharbord did not start:\n%s\n", output.constData());
        ChildProcess::stop(*daemon);
        return nullptr;
    }
    return daemon;
}

QString writeBareConfiguration(const TunnelLab& lab)
{
    const QDir dir(lab.directory());
    QFile credentials(dir.filePath(QStringLiteral("bench-credentials")));
    credentials.open(QIODevice::WriteOnly);
    credentials.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    credentials.write((TunnelLab::username + QLatin1Char('\n') + TunnelLab::password + QLatin1Char('\n')).toUtf8());
    credentials.close();
    QFile configuration(dir.filePath(QStringLiteral("bench-client.conf")));
    configuration.open(QIODevice::WriteOnly);
    configuration.write(
        (lab.clientConfiguration() + QStringLiteral("auth-user-pass %1\n").arg(credentials.fileName())).toUtf8());
    configuration.close();
    return configuration.fileName();
}

double bareConnect(const TunnelLab& lab, const QString& configurationFile)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProcess> openvpn
        = lab.startInClient(QStringLiteral("/usr/sbin/openvpn"), { QStringLiteral("--config"), configurationFile });
    QByteArray output;
    const bool connected = ChildProcess::waitForOutput(*openvpn, output, "Initialization Sequence Completed", 20000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ChildProcess::stop(*openvpn);
    return connected ? seconds : -1;
}

} // namespace TunnelBench
