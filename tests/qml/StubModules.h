#pragma once

#include <QObject>

class QQmlEngine;

// The setup hook of the QML test runner: installs a fresh stand-in for every application module as
// a context property under the module's name, so the bridges bind to them as to the real ones.
class StubModules : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
};
