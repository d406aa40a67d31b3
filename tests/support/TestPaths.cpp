/*
 * Answers paths from LUMENHARBOR_SOURCE_DIR and LUMENHARBOR_BINARY_DIR, empty when they are unset,
 * and makes one socket directory per name suffix under a single temporary root shared by the whole
 * process.
 */
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace TestPaths {

QString sourceDir()
{
    return qEnvironmentVariable("LUMENHARBOR_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("LUMENHARBOR_BINARY_DIR");
}

QString program(const QString& name)
{
    return QDir(binaryDir()).filePath(QStringLiteral("bin/") + name);
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

DaemonSocketPlace daemonSocketPlace(const QString& nameSuffix)
{
    // Function-local statics: the root is created and its permissions set once per process, and it
    // is removed when the program ends.
    static const QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lumenharbor-test-sockets-XXXXXX"));
    // Peers of other users reach the daemons' directories through it, as through /run.
    static const bool traversable = QFile::setPermissions(root.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    Q_UNUSED(traversable)
    const QString directory = root.path() + QStringLiteral("/socket") + nameSuffix;
    // The result is ignored, so a second call with the same suffix reuses the directory.
    QDir().mkdir(directory);
    return DaemonSocketPlace(nameSuffix, directory);
}

} // namespace TestPaths
