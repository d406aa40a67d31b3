#include "TestPaths.h"

#include <QDir>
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

} // namespace TestPaths
