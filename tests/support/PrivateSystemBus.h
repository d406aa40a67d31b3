#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A system bus of the test's own (dbus-daemon on a socket in a temporary directory) with a
// stand-in for logind on it: what a daemon started with `address()` as DBUS_SYSTEM_BUS_ADDRESS
// hears of sleep and wake-up, instead of the machine's.
class PrivateSystemBus {
public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Why it cannot run here (no dbus-daemon); empty when it can.
    static QString unavailableReason();
    bool start(QString* problem);
    QString address() const { return m_address; }

    // Has the stand-in announce that the machine goes to sleep, or woke up.
    void announceSleep(bool sleeping);
    // Waits for a line of the stand-in ("inhibit 1 sleep delay", "released 1").
    bool waitForLogind(const QByteArray& line, int timeoutMs = 15000);
    QByteArray logindOutput() { return m_login1.output(); }

private:
    QTemporaryDir m_directory;
    QString m_address;
    ChildProcess m_bus;
    ChildProcess m_login1;
};
