#include "TestPaths.h"

#include <QDir>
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
    static const QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lumenharbor-test-sockets-XXXXXX"));
    const QString directory = root.path() + QStringLiteral("/socket") + nameSuffix;
    QDir().mkdir(directory);
    return DaemonSocketPlace(nameSuffix, directory);
}

} // namespace TestPaths
