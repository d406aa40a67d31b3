/*
 * Drives a daemon connection for lab tests: the constructor builds members on its signals and logs
 * each state change as a named entry in events, in arrival order, and the wait helpers poll those
 * while the event loop keeps running.
 */
#include "LabClient.h"

#include "TestPaths.h"
#include "TunnelLab.h"

#include "vpn/OpenVPNConfigurationModel.h"

#include <QTest>

// Every configuration sent by connect uses this uid.
const QString LabClient::uid = QStringLiteral("lab-1");

LabClient::LabClient(const QString& nameSuffix)
    : connection(TestPaths::daemonSocketPlace(nameSuffix), 0, nullptr)
    , connecting(&connection, &DaemonConnection::vpnConnecting)
    , connected(&connection, &DaemonConnection::vpnConnected)
    , disconnecting(&connection, &DaemonConnection::vpnDisconnecting)
    , disconnected(&connection, &DaemonConnection::vpnDisconnected)
    , reconnecting(&connection, &DaemonConnection::vpnReconnecting)
    , reconnected(&connection, &DaemonConnection::vpnReconnected)
    , errors(&connection, &DaemonConnection::vpnError)
    , statistics(&connection, &DaemonConnection::vpnStatistics)
    , information(&connection, &DaemonConnection::vpnInformation)
{
    // vpnStatistics gets no entry, so events holds only state changes, errors and information.
    QObject::connect(&connection, &DaemonConnection::vpnConnecting, [this] { events << QStringLiteral("CONNECTING"); });
    QObject::connect(&connection, &DaemonConnection::vpnConnected, [this] { events << QStringLiteral("CONNECTED"); });
    QObject::connect(
        &connection, &DaemonConnection::vpnDisconnecting, [this] { events << QStringLiteral("DISCONNECTING"); });
    QObject::connect(
        &connection, &DaemonConnection::vpnDisconnected, [this] { events << QStringLiteral("DISCONNECTED"); });
    QObject::connect(
        &connection, &DaemonConnection::vpnReconnecting, [this] { events << QStringLiteral("RECONNECTING"); });
    QObject::connect(
        &connection, &DaemonConnection::vpnReconnected, [this] { events << QStringLiteral("RECONNECTED"); });
    QObject::connect(&connection, &DaemonConnection::vpnError, [this] { events << QStringLiteral("ERROR"); });
    QObject::connect(
        &connection, &DaemonConnection::vpnInformation, [this] { events << QStringLiteral("INFORMATION"); });
}

bool LabClient::waitUntilServed()
{
    // qWaitFor keeps processing events while it polls, so the connection can make progress; false
    // after 15 seconds.
    return QTest::qWaitFor([this] { return connection.isConnected(); }, 15000);
}

bool LabClient::waitForRestore(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            // Only the first RECONNECTING counts: with [CONNECTED, RECONNECTING, RECONNECTED]
            // start is 1 and the match at 2 passes, while [RECONNECTED, RECONNECTING] fails; after
            // one restore this stays true until events is emptied.
            const int start = events.indexOf(QStringLiteral("RECONNECTING"));
            return start >= 0 && events.indexOf(QStringLiteral("RECONNECTED"), start) > start;
        },
        timeoutMs);
}

void LabClient::connect(const QString& configuration)
{
    // Uses the lab's password; the overload below takes another one, such as a wrong one.
    connect(configuration, TunnelLab::password);
}

void LabClient::connect(const QString& configuration, const QString& password)
{
    // Builds a configuration named Lab under uid with the lab username and sends it in one call.
    connection.sendConnect(
        *OpenVPNConfigurationModel::create(uid, QStringLiteral("Lab"), configuration, TunnelLab::username, password));
}
