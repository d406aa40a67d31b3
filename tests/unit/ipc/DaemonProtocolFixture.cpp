/*
 * Defines the user-facing error texts, a sample OpenVPN configuration and the fixture's helpers.
 * The helpers start a DaemonEndpoint and a DaemonConnection on one socket place derived from a
 * per-fixture suffix, so each test talks only to its own daemon. The wait helpers spin the Qt
 * event loop for up to five seconds.
 */
#include "DaemonProtocolFixture.h"

#include "ScriptedDaemon.h"
#include "TestPaths.h"

#include "ipc/ClientEndpoint.h"

#include <QTest>
#include <QTimer>

#include <unistd.h>

const QString cannotConnect = QStringLiteral("Cannot connect to the local service");
const QString closedConnection = QStringLiteral("The local service closed the connection");
const QString refusedConnection = QStringLiteral("The local service refused the connection");

OpenVPNConfigurationModel sampleConfiguration(const std::optional<QString>& password)
{
    // Dereferences create's result directly, so these sample values must be ones create accepts.
    return *OpenVPNConfigurationModel::create(QStringLiteral("uid-1"), QStringLiteral("Harbor One"),
        QStringLiteral("client\nremote 192.0.2.10 1194\n"), QStringLiteral("alice"), password);
}

DaemonProtocolFixture::DaemonProtocolFixture()
    : suffix(uniqueNameSuffix())
{
}

std::unique_ptr<DaemonEndpoint> DaemonProtocolFixture::startDaemon(std::optional<PeerPolicy> policy)
{
    return std::make_unique<DaemonEndpoint>(
        TestPaths::daemonSocketPlace(suffix), policy.value_or(PeerPolicy({ ::geteuid() }, std::nullopt)), nullptr);
}

std::unique_ptr<DaemonConnection> DaemonProtocolFixture::startClient(uid_t daemonUid)
{
    // Both ends derive the same place from suffix, so a client reaches only the daemon this
    // fixture started.
    auto connection = std::make_unique<DaemonConnection>(TestPaths::daemonSocketPlace(suffix), daemonUid, nullptr);
    // The same policy as the daemon's default here, so that refusals are those of a served user.
    connection->expectDaemonPolicy(PeerPolicy({ ::geteuid() }, std::nullopt), QStringLiteral("lumenharbor"));
    return connection;
}

bool DaemonProtocolFixture::waitConnected(const DaemonConnection& connection)
{
    return QTest::qWaitFor([&connection] { return connection.isConnected(); }, 5000);
}

QTimer* DaemonProtocolFixture::reconnectTimer(const DaemonConnection& connection)
{
    return connection.findChild<QTimer*>(QStringLiteral("reconnectTimer"));
}

ClientEndpoint* DaemonProtocolFixture::endpointOf(const DaemonConnection& connection)
{
    return connection.findChild<ClientEndpoint*>();
}
