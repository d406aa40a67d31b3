#pragma once

#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/PeerPolicy.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/types.h>

class ClientEndpoint;
class QTimer;

// The texts a client's user reads when the local service cannot be reached, closes or refuses.
extern const QString cannotConnect;
extern const QString closedConnection;
extern const QString refusedConnection;

// A configuration with a password, or with the password left out.
OpenVPNConfigurationModel sampleConfiguration(const std::optional<QString>& password = QStringLiteral("s3cret-pass"));

// Both ends of the daemon protocol over a socket name of the test's own.
class DaemonProtocolFixture : public ::testing::Test {
protected:
    // Serves this test process's own user only, whoever runs the tests.
    std::unique_ptr<DaemonEndpoint> startDaemon(std::optional<PeerPolicy> policy = std::nullopt);
    std::unique_ptr<DaemonConnection> startClient(uid_t daemonUid = ::geteuid());
    static bool waitConnected(const DaemonConnection& connection);
    static QTimer* reconnectTimer(const DaemonConnection& connection);
    static ClientEndpoint* endpointOf(const DaemonConnection& connection);

    const QString suffix;

public:
    DaemonProtocolFixture();
};
