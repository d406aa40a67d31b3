#pragma once

#include "ipc/DaemonSocketPlace.h"

#include <QString>

// Locations of the build and source trees as ctest passes them to every test.
namespace TestPaths {
QString sourceDir();
QString binaryDir();
// A program built by this tree, e.g. "lumenharbor" or "lumenharbord".
QString program(const QString& name);
// Debian's Python, which has the packages the helper scripts need.
QString python();
// Where a test daemon with this name suffix listens: a socket directory of the test program's own
// (removed when it ends), never the installed daemon's, and the suffixed name in /tmp.
DaemonSocketPlace daemonSocketPlace(const QString& nameSuffix);
} // namespace TestPaths
