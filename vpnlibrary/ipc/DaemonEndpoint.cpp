/*
 * Runs the daemon side of the local protocol: it listens on a primary and a shared socket name and
 * serves one client at a time, and only if the kernel-reported peer credentials pass `m_policy`. A
 * rejected or surplus connection gets a cached FORBIDDEN frame and is closed without reading.
 * Messages from the accepted client arrive through its MessagesStream in `processMessage` and
 * become signals. The daemon's `send*` methods build notification maps and write them to the same
 * stream. `m_clientStream` and `m_clientPeer` are set together on accept and cleared together in
 * `releaseClient`; the kill-switch check relies on `m_clientPeer` matching the live stream.
 */
#include "ipc/DaemonEndpoint.h"

#include "core/LoggerManager.h"
#include "ipc/ClientEndpoint.h"
#include "ipc/MessagesStream.h"
#include "ipc/NamedLocalServer.h"
#include "ipc/PeerCredentials.h"
#include "ipc/ProtocolNumbers.h"
#include "ipc/RefusalLog.h"
#include "models/ProviderModel.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

// These strings are the wire protocol, matched by the client on the other end, so changing one
// breaks clients that already use it.
const QString DaemonEndpoint::notificationTypeKey = QStringLiteral("notification");
const QString DaemonEndpoint::notificationErrorKey = QStringLiteral("error");
const QString DaemonEndpoint::notificationVersionKey = QStringLiteral("version");
const QString DaemonEndpoint::notificationVPNUidKey = QStringLiteral("uid");
const QString DaemonEndpoint::notificationMessageKey = QStringLiteral("message");
const QString DaemonEndpoint::notificationIsAuthErrorKey = QStringLiteral("is_auth_error");
const QString DaemonEndpoint::notificationRecvDeltaKey = QStringLiteral("recv_delta");
const QString DaemonEndpoint::notificationSentDeltaKey = QStringLiteral("sent_delta");
const QString DaemonEndpoint::notificationServerIPKey = QStringLiteral("server_ip_address");
const QString DaemonEndpoint::notificationServedGroupKey = QStringLiteral("served_group");
const QString DaemonEndpoint::notificationReady = QStringLiteral("READY");
const QString DaemonEndpoint::notificationForbidden = QStringLiteral("FORBIDDEN");
const QString DaemonEndpoint::notificationVPNConnecting = QStringLiteral("VPN_CONNECTING");
const QString DaemonEndpoint::notificationVPNConnected = QStringLiteral("VPN_CONNECTED");
const QString DaemonEndpoint::notificationVPNDisconnecting = QStringLiteral("VPN_DISCONNECTING");
const QString DaemonEndpoint::notificationVPNDisconnected = QStringLiteral("VPN_DISCONNECTED");
const QString DaemonEndpoint::notificationVPNMessage = QStringLiteral("VPN_MESSAGE");
const QString DaemonEndpoint::notificationVPNError = QStringLiteral("VPN_ERROR");
const QString DaemonEndpoint::notificationVPNStatistics = QStringLiteral("VPN_STATISTICS");
const QString DaemonEndpoint::notificationVPNInformation = QStringLiteral("VPN_INFORMATION");
const QString DaemonEndpoint::notificationVPNReconnecting = QStringLiteral("VPN_RECONNECTING");
const QString DaemonEndpoint::notificationVPNReconnected = QStringLiteral("VPN_RECONNECTED");

namespace {

// Only a boolean true opens the local network: a missing key (an older client) or anything else in
// its place keeps the behaviour from before the choice existed.
bool allowsLocalNetwork(const QVariantMap& message)
{
    const QVariant value = message.value(ClientEndpoint::commandAllowLocalNetworkKey);
    // Example: a QVariant holding the string "true" gives false, because its type is not Bool;
    // only a real boolean true gives true.
    return value.type() == QVariant::Bool && value.toBool();
}

} // namespace

// Uses the standard peer policy, unlike the test constructor, which takes any policy.
DaemonEndpoint::DaemonEndpoint(const QString& nameSuffix, QObject* parent)
    : DaemonEndpoint(DaemonSocketPlace(nameSuffix), PeerPolicy::standard(), parent)
{
}

// `m_refusals` gets the same log function, and each refusal message below is passed to it.
DaemonEndpoint::DaemonEndpoint(const DaemonSocketPlace& place, PeerPolicy policy, QObject* parent)
    : QObject(parent)
    , m_place(place)
    , m_policy(std::move(policy))
    , m_refusals(new RefusalLog(&DaemonEndpoint::log, this))
{
    log(QStringLiteral("Waiting for connections"));
    // Every local user may reach the sockets; the peer policy decides whom to serve.
    listenAt(m_place.socketName());
    // Each name is tried separately; a name that cannot be served is skipped, and the other may
    // still work.
    listenAt(m_place.sharedSocketName());
}

void DaemonEndpoint::listenAt(const QString& name)
{
    // Only servers that actually listen are kept, so `m_listening` never holds a failed one.
    if (NamedLocalServer* server = NamedLocalServer::listenAt(name, &DaemonEndpoint::log, this)) {
        connect(server, &QLocalServer::newConnection, this, &DaemonEndpoint::acceptNewConnection);
        m_listening.push_back(server);
    }
}

DaemonEndpoint::~DaemonEndpoint()
{
    if (m_clientStream) {
        // Disconnected first, so no signal from the stream can reach this object while it is being
        // destroyed.
        disconnect(m_clientStream, nullptr, this, nullptr);
        delete m_clientStream;
        m_clientStream = nullptr;
    }
    // The servers, its children, take their socket files with them.
}

bool DaemonEndpoint::isListening() const
{
    // True only when the first server is on the primary name. Example: if the primary failed and
    // only the shared name listens, the list is non-empty but this returns false.
    return !m_listening.empty() && m_listening.front()->name() == m_place.socketName();
}

QString DaemonEndpoint::socketName() const
{
    return m_place.socketName();
}

QStringList DaemonEndpoint::servedNames() const
{
    QStringList names;
    for (const NamedLocalServer* server : m_listening) {
        names << server->name();
    }
    return names;
}

void DaemonEndpoint::log(const QString& message)
{
    // With no logger instance, the message is dropped.
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("DAEMON"), message);
    }
}

void DaemonEndpoint::acceptNewConnection()
{
    // Several servers share this slot; `sender()` tells which one has connections waiting.
    auto* server = qobject_cast<QLocalServer*>(sender());
    if (!server) {
        return;
    }
    // Drains every pending connection, because one `newConnection` signal may stand for several.
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = PeerCredentials::of(*socket);
        // Unknown credentials are refused the same way as a user the policy rejects.
        if (!peer || !m_policy.allows(*peer)) {
            m_refusals->refused(peer ? QStringLiteral("Client refused: user %1 is not allowed").arg(peer->uid())
                                     : QStringLiteral("Client refused: its user is unknown"));
            refuse(socket);
            continue;
        }
        // A second allowed client is still refused while one is served.
        if (m_clientStream) {
            m_refusals->refused(QStringLiteral("Another client already connected"));
            refuse(socket);
            continue;
        }

        log(QStringLiteral("Client connected"));
        // The peer is kept for the kill-switch check, which compares the process id a client names
        // with this one.
        m_clientPeer = peer;
        m_clientStream = new MessagesStream(socket, server);
        // The connection's socket lives exactly as long as its stream.
        socket->setParent(m_clientStream);
        connect(m_clientStream, &MessagesStream::closed, this, &DaemonEndpoint::cleanupConnection);
        connect(m_clientStream, &MessagesStream::failed, this, &DaemonEndpoint::notifyAndCleanupConnection);
        connect(m_clientStream, &MessagesStream::received, this, &DaemonEndpoint::processMessage);
        // READY goes out before `clientConnected`, so the client can check the version before the
        // daemon's listeners send anything.
        sendReady();
        emit clientConnected();
    }
}

void DaemonEndpoint::refuse(QLocalSocket* socket)
{
    // Any local user can connect in a loop: a refusal costs no encryption and reads nothing.
    if (m_forbiddenFrame.isEmpty()) {
        // Built once and reused: `m_policy` never changes after construction, so the group in the
        // frame stays correct.
        m_forbiddenFrame = MessagesStream::serialize(
            { { notificationTypeKey, notificationForbidden }, { notificationServedGroupKey, m_policy.groupName() } });
    }
    // Flushed before the disconnect so the FORBIDDEN frame is handed to the socket before it
    // closes; the client learns why and then sees the hang-up.
    socket->write(m_forbiddenFrame);
    socket->flush();
    socket->disconnectFromServer();
    socket->deleteLater();
}

void DaemonEndpoint::cleanupConnection()
{
    log(QStringLiteral("Client disconnected"));
    releaseClient();
    emit clientDisconnected();
}

void DaemonEndpoint::notifyAndCleanupConnection(const QString& error)
{
    // The failure differs from a clean close only in what is logged; both release the client and
    // emit `clientDisconnected`.
    log(QStringLiteral("Error when working with the socket: %1").arg(error));
    releaseClient();
    emit clientDisconnected();
}

void DaemonEndpoint::releaseClient()
{
    // Cleared before anyone hears of the departure, so that what they send meanwhile goes nowhere.
    if (m_clientStream) {
        disconnect(m_clientStream, nullptr, this, nullptr);
        // `deleteLater` rather than `delete`, since this can run inside a signal from the stream
        // itself.
        m_clientStream->deleteLater();
        m_clientStream = nullptr;
    }
    // With the peer gone, a kill-switch command can no longer match any process id.
    m_clientPeer.reset();
}

void DaemonEndpoint::processMessage(const QVariantMap& message)
{
    // A missing type becomes an empty string and ends in the unknown-command branch.
    const QString command = message.value(ClientEndpoint::commandTypeKey).toString();

    if (command == ClientEndpoint::commandConnect) {
        const std::optional<OpenVPNConfigurationModel> configuration
            = OpenVPNConfigurationModel::deserialize(message.value(ClientEndpoint::commandConfigurationKey));
        if (!configuration) {
            // The error carries an empty uid because there is no configuration to take one from.
            sendVPNError(QString(), tr("Configuration is invalid"), false);
            return;
        }
        // Never the credentials.
        log(QStringLiteral("%1('%2', ...) received").arg(command, LoggerManager::peerText(configuration->getUid())));
        // A configuration without a username or password is passed on with empty strings in their
        // place.
        emit connectReceived(configuration->getUid(), configuration->getName(), configuration->getConfiguration(),
            configuration->getUsername().value_or(QString()), configuration->getPassword().value_or(QString()));
    } else if (command == ClientEndpoint::commandDisconnect) {
        log(QStringLiteral("%1 received").arg(command));
        emit disconnectReceived();
    } else if (command == ClientEndpoint::commandLogin) {
        log(QStringLiteral("%1 received").arg(command));
    } else if (command == ClientEndpoint::commandLogout) {
        log(QStringLiteral("%1 received").arg(command));
        emit logoutReceived();
    } else if (command == ClientEndpoint::commandEnableVPNKillSwitch) {
        const quint64 daemonProcessID = static_cast<quint64>(QCoreApplication::applicationPid());
        const quint64 clientProcessID
            = ProtocolNumbers::toUnsigned64(message.value(ClientEndpoint::commandClientProcessIDKey));
        const QStringList domains = message.value(ClientEndpoint::commandDomainsListKey).toStringList();
        log(QStringLiteral("%1(%2, %3, %4) received")
                .arg(command, QString::number(daemonProcessID), QString::number(clientProcessID),
                    LoggerManager::peerText(domains.join(QLatin1Char(',')))));
        // The kill switch lets the named process through: it must be the client at the other end
        // of this connection as the kernel saw it, not whatever process the client names.
        const quint64 peerProcessID = m_clientPeer ? static_cast<quint64>(m_clientPeer->pid()) : 0;
        // Example: the kernel saw process 4321; a client naming 4321 passes, while one naming 999
        // or 0 is logged and ignored without any reply. With no peer, `peerProcessID` is 0, and 0
        // is always rejected.
        if (clientProcessID == 0 || clientProcessID != peerProcessID) {
            log(QStringLiteral("%1 refused: the client names process %2 but is process %3")
                    .arg(command, QString::number(clientProcessID), QString::number(peerProcessID)));
            return;
        }
        // Emitted before the enable signal so that its receivers already know the local-network
        // choice when the kill switch comes on.
        emit localNetworkAccessReceived(allowsLocalNetwork(message));
        // `m_clientPeer` cannot be empty here: an empty one gives 0, which the check above
        // rejects.
        emit enableVPNKillSwitchReceived({ daemonProcessID, clientProcessID }, domains, m_clientPeer->uid());
    } else if (command == ClientEndpoint::commandDisableVPNKillSwitch) {
        log(QStringLiteral("%1 received").arg(command));
        // Disabling also carries the choice, so a missing key resets it to false.
        emit localNetworkAccessReceived(allowsLocalNetwork(message));
        emit disableVPNKillSwitchReceived();
    } else {
        // The raw command text goes through `peerText`, like the other client-supplied values
        // logged here.
        log(QStringLiteral("Unknown command %1 received").arg(LoggerManager::peerText(command)));
        emit unknownReceived(command, message);
    }
}

void DaemonEndpoint::sendNotification(MessagesStream* stream, const QVariantMap& message)
{
    const QString name = message.value(notificationTypeKey).toString();
    // With no client, the notification is logged and lost, not queued.
    if (!stream) {
        log(QStringLiteral("Cannot send the notification %1").arg(name));
        return;
    }
    log(QStringLiteral("Send %1").arg(name));
    stream->send(message);
}

void DaemonEndpoint::sendReady()
{
    // The version sent here is the string DaemonConnection compares exactly against its own.
    sendNotification(m_clientStream,
        { { notificationTypeKey, notificationReady }, { notificationVersionKey, ProviderModel::version } });
}

// Shared by the six tunnel-state notifications, each of which carries only a type and a uid.
void DaemonEndpoint::sendUidNotification(const QString& type, const QString& uid)
{
    sendNotification(m_clientStream, { { notificationTypeKey, type }, { notificationVPNUidKey, uid } });
}

void DaemonEndpoint::sendVPNConnecting(const QString& uid)
{
    sendUidNotification(notificationVPNConnecting, uid);
}

void DaemonEndpoint::sendVPNConnected(const QString& uid)
{
    sendUidNotification(notificationVPNConnected, uid);
}

void DaemonEndpoint::sendVPNDisconnecting(const QString& uid)
{
    sendUidNotification(notificationVPNDisconnecting, uid);
}

void DaemonEndpoint::sendVPNDisconnected(const QString& uid)
{
    sendUidNotification(notificationVPNDisconnected, uid);
}

void DaemonEndpoint::sendVPNReconnecting(const QString& uid)
{
    sendUidNotification(notificationVPNReconnecting, uid);
}

void DaemonEndpoint::sendVPNReconnected(const QString& uid)
{
    sendUidNotification(notificationVPNReconnected, uid);
}

void DaemonEndpoint::sendVPNMessage(const QString& uid, const QString& message)
{
    sendNotification(m_clientStream,
        { { notificationTypeKey, notificationVPNMessage }, { notificationVPNUidKey, uid },
            { notificationMessageKey, message } });
}

void DaemonEndpoint::sendVPNError(const QString& uid, const QString& error, bool isAuthError)
{
    sendNotification(m_clientStream,
        { { notificationTypeKey, notificationVPNError }, { notificationVPNUidKey, uid },
            { notificationErrorKey, error }, { notificationIsAuthErrorKey, isAuthError } });
}

void DaemonEndpoint::sendVPNStatistics(const QString& uid, quint64 recvDelta, quint64 sentDelta)
{
    // The deltas go out as 64-bit unsigned values, matching the `qulonglong` parameters of the
    // client's statistics signal.
    sendNotification(m_clientStream,
        { { notificationTypeKey, notificationVPNStatistics }, { notificationVPNUidKey, uid },
            { notificationRecvDeltaKey, recvDelta }, { notificationSentDeltaKey, sentDelta } });
}

void DaemonEndpoint::sendVPNInformation(const QString& uid, const QString& serverIPAddress)
{
    sendNotification(m_clientStream,
        { { notificationTypeKey, notificationVPNInformation }, { notificationVPNUidKey, uid },
            { notificationServerIPKey, serverIPAddress } });
}
