#include "StubModules.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(lumenharbor_qml, StubModules)
