#pragma once

#include "ipc/DaemonConnection.h"

#include <QSignalSpy>
#include <QString>
#include <QStringList>

// The client's end of a lab daemon's protocol: every notification recorded in order.
class LabClient {
public:
    static const QString uid;

    explicit LabClient(const QString& nameSuffix);

    bool waitUntilServed();
    // Waits until the events hold a restore that has ended: RECONNECTING, then RECONNECTED.
    bool waitForRestore(int timeoutMs = 15000);
    void connect(const QString& configuration);
    void connect(const QString& configuration, const QString& password);

    DaemonConnection connection;
    QSignalSpy connecting;
    QSignalSpy connected;
    QSignalSpy disconnecting;
    QSignalSpy disconnected;
    QSignalSpy reconnecting;
    QSignalSpy reconnected;
    QSignalSpy errors;
    QSignalSpy statistics;
    QSignalSpy information;
    QStringList events;
};
