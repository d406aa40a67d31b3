#pragma once

#include <QCoreApplication>
#include <QFile>

// Benchmarks run by hand from the build tree find the programs next to themselves and the sources
// where they were configured; the test environment's variables, when set, win.
inline void useBuildTreeByDefault()
{
    if (qEnvironmentVariableIsEmpty("LUMENHARBOR_BINARY_DIR")) {
        qputenv("LUMENHARBOR_BINARY_DIR",
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    }
    if (qEnvironmentVariableIsEmpty("LUMENHARBOR_SOURCE_DIR")) {
        qputenv("LUMENHARBOR_SOURCE_DIR", LUMENHARBOR_BENCH_SOURCE_DIR);
    }
}
