/*
 * Wraps a ClientEndpoint and decides when the daemon counts as usable: the endpoint's lifecycle
 * signals are wired once in the constructor, but `m_connected` turns true only when READY carries
 * exactly this client's protocol version. The VPN notifications are wired in `setConnected(true)`
 * and cut again in `setConnected(false)`, so they reach listeners only while connected. Commands
 * pass through `sendIfConnected`, which drops them and emits `applicationError` while
 * disconnected. `m_refusal` is set from FORBIDDEN and kept across reconnect attempts until a READY
 * clears it or an attempt fails without reaching the daemon.
 */
#include "ipc/DaemonConnection.h"

#include "BuildConfig.h"
#include "ipc/ClientEndpoint.h"
#include "ipc/PeerCredentials.h"
#include "models/ProviderModel.h"

// Delegates with the build's daemon uid, which is then checked against the daemon's peer
// credentials by the endpoint.
DaemonConnection::DaemonConnection(const QString& nameSuffix, QObject* parent)
    : DaemonConnection(nameSuffix, static_cast<uid_t>(BuildConfig::daemonUid), parent)
{
}

DaemonConnection::DaemonConnection(const QString& nameSuffix, uid_t daemonUid, QObject* parent)
    : DaemonConnection(DaemonSocketPlace(nameSuffix), daemonUid, parent)
{
}

// `m_daemonPolicy` is built from `m_daemonGroup`, which works only because the header declares
// `m_daemonGroup` before `m_daemonPolicy`. Reordering those fields would build the policy from an
// empty group.
DaemonConnection::DaemonConnection(const DaemonSocketPlace& place, uid_t daemonUid, QObject* parent)
    : QObject(parent)
    , m_endpoint(new ClientEndpoint(place, daemonUid, this))
    , m_daemonGroup(QString::fromUtf8(BuildConfig::daemonGroup))
    , m_daemonPolicy(PeerPolicy::rootAndGroup(m_daemonGroup))
{
    // These five connections last for the object's lifetime; the VPN notifications are wired
    // separately in setConnected.
    connect(m_endpoint, &ClientEndpoint::daemonConnected, this, &DaemonConnection::onDaemonConnected);
    connect(m_endpoint, &ClientEndpoint::daemonDisconnected, this, &DaemonConnection::onDaemonDisconnected);
    connect(m_endpoint, &ClientEndpoint::daemonUnavailable, this, &DaemonConnection::onDaemonUnavailable);
    connect(m_endpoint, &ClientEndpoint::readyReceived, this, &DaemonConnection::onReadyReceived);
    connect(m_endpoint, &ClientEndpoint::forbiddenReceived, this, &DaemonConnection::onForbiddenReceived);
}

// Affects only refusals that arrive later; a refusal text already shown is not recomputed.
void DaemonConnection::expectDaemonPolicy(const PeerPolicy& policy, const QString& groupName)
{
    m_daemonPolicy = policy;
    m_daemonGroup = groupName;
}

QString DaemonConnection::unavailableText() const
{
    return m_refusal.isEmpty() ? tr("Cannot connect to the local service") : m_refusal;
}

template <typename Send> void DaemonConnection::sendIfConnected(Send send)
{
    // Commands are not queued: one sent while disconnected is lost, and the caller hears only
    // `applicationError`.
    if (m_connected) {
        send(m_endpoint);
    } else {
        emit applicationError(unavailableText());
    }
}

void DaemonConnection::sendConnect(const OpenVPNConfigurationModel& configuration)
{
    // Capturing `configuration` by reference is fine because `send` runs before `sendIfConnected`
    // returns.
    sendIfConnected([&configuration](ClientEndpoint* endpoint) { endpoint->sendConnect(configuration); });
}

void DaemonConnection::sendDisconnect()
{
    sendIfConnected([](ClientEndpoint* endpoint) { endpoint->sendDisconnect(); });
}

void DaemonConnection::sendLogin()
{
    sendIfConnected([](ClientEndpoint* endpoint) { endpoint->sendLogin(); });
}

void DaemonConnection::sendLogout()
{
    sendIfConnected([](ClientEndpoint* endpoint) { endpoint->sendLogout(); });
}

void DaemonConnection::sendEnableVPNKillSwitch(bool allowLocalNetwork)
{
    sendIfConnected(
        [allowLocalNetwork](ClientEndpoint* endpoint) { endpoint->sendEnableVPNKillSwitch(allowLocalNetwork); });
}

void DaemonConnection::sendDisableVPNKillSwitch(bool allowLocalNetwork)
{
    sendIfConnected(
        [allowLocalNetwork](ClientEndpoint* endpoint) { endpoint->sendDisableVPNKillSwitch(allowLocalNetwork); });
}

void DaemonConnection::setConnected(bool connected)
{
    // Without this guard, a second `true` would wire every VPN notification twice and deliver each
    // one twice.
    if (connected == m_connected) {
        return;
    }
    m_connected = connected;
    if (connected) {
        // The handles are kept so that only these connections are cut later; the lifecycle
        // connections made in the constructor stay.
        m_vpnConnections = {
            connect(m_endpoint, &ClientEndpoint::vpnConnectingReceived, this, &DaemonConnection::vpnConnecting),
            connect(m_endpoint, &ClientEndpoint::vpnConnectedReceived, this, &DaemonConnection::vpnConnected),
            connect(m_endpoint, &ClientEndpoint::vpnDisconnectingReceived, this, &DaemonConnection::vpnDisconnecting),
            connect(m_endpoint, &ClientEndpoint::vpnDisconnectedReceived, this, &DaemonConnection::vpnDisconnected),
            connect(m_endpoint, &ClientEndpoint::vpnReconnectingReceived, this, &DaemonConnection::vpnReconnecting),
            connect(m_endpoint, &ClientEndpoint::vpnReconnectedReceived, this, &DaemonConnection::vpnReconnected),
            connect(m_endpoint, &ClientEndpoint::vpnMessageReceived, this, &DaemonConnection::vpnMessage),
            connect(m_endpoint, &ClientEndpoint::vpnErrorReceived, this, &DaemonConnection::vpnError),
            connect(m_endpoint, &ClientEndpoint::vpnStatisticsReceived, this, &DaemonConnection::vpnStatistics),
            connect(m_endpoint, &ClientEndpoint::vpnInformationReceived, this, &DaemonConnection::vpnInformation),
        };
    } else {
        for (const QMetaObject::Connection& connection : m_vpnConnections) {
            disconnect(connection);
        }
        m_vpnConnections.clear();
    }
    emit connectedChanged(connected);
}

void DaemonConnection::onReadyReceived(const QString& version)
{
    emit applicationState(tr("Connected to the daemon"));
    emit applicationState(tr("Protocol version %1").arg(version));
    // Exact string match: any other version leaves this object disconnected, so commands are
    // refused even though the daemon answered.
    if (version == ProviderModel::version) {
        // A matching READY means the daemon now accepts this client, so any earlier refusal no
        // longer applies.
        setRefusal(QString());
        setConnected(true);
    } else {
        setConnected(false);
        emit applicationError(tr("Unsupported the protocol version"));
    }
}

void DaemonConnection::setRefusal(const QString& refusal)
{
    if (refusal != m_refusal) {
        m_refusal = refusal;
        emit refusalChanged(refusal);
    }
}

void DaemonConnection::onDaemonConnected()
{
    m_reached = true;
}

void DaemonConnection::onDaemonDisconnected()
{
    m_reached = false;
    setConnected(false);
    // `m_refusal` is left as it is here: a refused client is hung up on, and the refusal text must
    // survive that.
    emit applicationError(tr("The local service closed the connection"));
}

void DaemonConnection::onDaemonUnavailable(const QString& error)
{
    Q_UNUSED(error) // already in the log; the user sees one plain text
    if (!m_reached) {
        setRefusal(QString());
    }
    m_reached = false;
    setConnected(false);
    emit applicationError(tr("Cannot connect to the local service"));
}

void DaemonConnection::onForbiddenReceived(const std::optional<QString>& servedGroup)
{
    // Disconnected first, so listeners of `refusalChanged` and `applicationError` already see
    // `isConnected()` false.
    setConnected(false);
    const QString text = refusalText(servedGroup);
    setRefusal(text);
    emit applicationError(text);
}

QString DaemonConnection::refusalText(const std::optional<QString>& servedGroup) const
{
    // A daemon that names its group is believed over the build's default (it may have been given
    // another one); an older daemon says nothing and the expected group stands.
    const QString group = servedGroup.value_or(m_daemonGroup);
    // Example: with a FORBIDDEN naming "vpnusers", the expected users stay and the group becomes
    // the id of "vpnusers". With no group named, the expected policy is used unchanged.
    const PeerPolicy policy
        = servedGroup ? PeerPolicy(m_daemonPolicy.users(), PeerPolicy::groupId(group)) : m_daemonPolicy;
    // The daemon also refuses a second client; only a user outside its group can do something
    // about a refusal, and needs to be told what.
    if (policy.allows(PeerCredentials::ofThisProcess())) {
        // This process would pass the policy, so group membership is not the cause, and there is
        // nothing specific to advise.
        return tr("The local service refused the connection");
    }
    if (group.isEmpty()) {
        // An empty group means the daemon serves no group, so only root gets in.
        return tr("The local service serves only root. Ask an administrator to give you access.");
    }
    return tr("The local service serves only members of the group \"%1\". Ask an administrator to add you to it, "
              "then log out and log in again.")
        .arg(group);
}
