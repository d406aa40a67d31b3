/*
 * Writes a credentials file and an openvpn configuration into the lab's directory, then times one
 * bare openvpn start in the lab's client. writeBareConfiguration must run first, because its
 * returned path is what bareConnect takes.
 */
#include "TunnelBench.h"

#include "TunnelLab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace TunnelBench {

QString writeBareConfiguration(const TunnelLab& lab, const QString& extraLines)
{
    const QDir dir(lab.directory());
    QFile credentials(dir.filePath(QStringLiteral("bench-credentials")));
    credentials.open(QIODevice::WriteOnly);
    // The file is made owner-only before the username and password are written into it.
    credentials.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    credentials.write((TunnelLab::username + QLatin1Char('\n') + TunnelLab::password + QLatin1Char('\n')).toUtf8());
    credentials.close();
    QFile configuration(dir.filePath(QStringLiteral("bench-client.conf")));
    configuration.open(QIODevice::WriteOnly);
    // auth-user-pass comes after extraLines and gives openvpn the credentials file by the path
    // built from the lab's directory.
    configuration.write(
        (lab.clientConfiguration() + extraLines + QStringLiteral("auth-user-pass %1\n").arg(credentials.fileName()))
            .toUtf8());
    configuration.close();
    return configuration.fileName();
}

double bareConnect(const TunnelLab& lab, const QString& configurationFile)
{
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<ChildProcess> openvpn
        = lab.startInClient(QStringLiteral("/usr/sbin/openvpn"), { QStringLiteral("--config"), configurationFile });
    const bool connected = openvpn->waitForOutput("Initialization Sequence Completed", 20000);
    // The time is read whether or not the line appeared; after a timeout it is about 20 s, but the
    // function then returns -1 instead.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The program is stopped in both outcomes, so no bare openvpn is left running for the next
    // measurement.
    openvpn->stop();
    return connected ? seconds : -1;
}

} // namespace TunnelBench
