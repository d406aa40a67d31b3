#pragma once

#include <QString>

// Locations of the build and source trees as ctest passes them to every test.
namespace TestPaths {
QString sourceDir();
QString binaryDir();
// A program built by this tree, e.g. "lumenharbor" or "lumenharbord".
QString program(const QString& name);
// Debian's Python, which has the packages the helper scripts need.
QString python();
} // namespace TestPaths
