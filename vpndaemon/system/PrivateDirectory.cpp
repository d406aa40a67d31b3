/*
 * Delegates to DaemonDirectory::prepare, asking for mode 0700.
 */
#include "system/PrivateDirectory.h"

#include "system/DaemonDirectory.h"

bool PrivateDirectory::prepare(const QString& path, QString* problem)
{
    return DaemonDirectory::prepare(path, 0700, problem);
}
