#include "StubModules.h"

#include <QApplication>
#include <QtQuickTest>

int main(int argc, char** argv)
{
    // The tray of Qt.labs.platform falls back to Qt Widgets, which needs a QApplication.
    QApplication application(argc, argv);
    StubModules setup;
    return quick_test_main_with_setup(argc, argv, "lumenharbor_qml", nullptr, &setup);
}
