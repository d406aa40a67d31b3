/*
 * Wires a DaemonEndpoint to a VPNEngine through Qt signal connections made once in the
 * constructor. Each client command the endpoint emits reaches an engine slot, and each engine
 * report goes back out through an endpoint send method. The connect command alone passes through a
 * member, which first builds a configuration model from the received strings. The service holds no
 * state beyond the two pointers it was given.
 */
#include "service/DaemonService.h"

#include "engine/VPNEngine.h"
#include "ipc/DaemonEndpoint.h"
#include "vpn/OpenVPNConfigurationModel.h"

DaemonService::DaemonService(DaemonEndpoint* endpoint, VPNEngine* engine, QObject* parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_engine(engine)
{
    // Connect requests are not sent straight to the engine, because onConnectReceived must first
    // turn the five strings into a configuration description.
    connect(endpoint, &DaemonEndpoint::connectReceived, this, &DaemonService::onConnectReceived);
    connect(endpoint, &DaemonEndpoint::disconnectReceived, engine, &VPNEngine::disconnectVPN);
    connect(endpoint, &DaemonEndpoint::logoutReceived, engine, &VPNEngine::logout);
    // The lambda adapts the signal's types to the engine's: the domain list becomes a QStringList
    // and the client's user number a uid_t. With engine as the context object, the connection ends
    // when the engine is destroyed.
    connect(endpoint, &DaemonEndpoint::enableVPNKillSwitchReceived, engine,
        [engine](const QList<quint64>& processIDs, const QList<QString>& domains, quint32 clientUser) {
            engine->enableKillSwitch(processIDs, QStringList(domains), static_cast<uid_t>(clientUser));
        });
    connect(endpoint, &DaemonEndpoint::disableVPNKillSwitchReceived, engine, &VPNEngine::disableKillSwitch);
    connect(endpoint, &DaemonEndpoint::localNetworkAccessReceived, engine, &VPNEngine::setLocalNetworkAccess);
    connect(endpoint, &DaemonEndpoint::clientDisconnected, engine, &VPNEngine::clientGone);

    // From here on the direction is reversed, and every engine report is forwarded to the client
    // as a notification.
    connect(engine, &VPNEngine::connecting, endpoint, &DaemonEndpoint::sendVPNConnecting);
    connect(engine, &VPNEngine::connected, endpoint, &DaemonEndpoint::sendVPNConnected);
    connect(engine, &VPNEngine::disconnecting, endpoint, &DaemonEndpoint::sendVPNDisconnecting);
    connect(engine, &VPNEngine::disconnected, endpoint, &DaemonEndpoint::sendVPNDisconnected);
    connect(engine, &VPNEngine::restoring, endpoint, &DaemonEndpoint::sendVPNReconnecting);
    connect(engine, &VPNEngine::restored, endpoint, &DaemonEndpoint::sendVPNReconnected);
    connect(engine, &VPNEngine::message, endpoint, &DaemonEndpoint::sendVPNMessage);
    connect(engine, &VPNEngine::error, endpoint, &DaemonEndpoint::sendVPNError);
    connect(engine, &VPNEngine::statistics, endpoint, &DaemonEndpoint::sendVPNStatistics);
    connect(engine, &VPNEngine::information, endpoint, &DaemonEndpoint::sendVPNInformation);
}

void DaemonService::onConnectReceived(const QString& uid, const QString& name, const QString& configuration,
    const QString& username, const QString& password)
{
    // The endpoint has validated the description already; empty credentials mean none.
    if (const auto description = OpenVPNConfigurationModel::create(uid, name, configuration, username, password)) {
        // This is reached only when create returned a value; otherwise the request is dropped here
        // and nothing is sent back.
        m_engine->connectVPN(*description);
    }
}
