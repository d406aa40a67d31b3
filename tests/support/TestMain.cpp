#include "core/Crypto.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef LUMEN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Keep every test away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    Crypto::initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
