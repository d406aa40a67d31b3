/*
 * Acts as the client end of the daemon channel. It looks up the daemon's socket, accepts it only
 * when the peer runs as the expected daemon uid, wraps it in a MessagesStream and sends commands
 * as maps keyed by commandTypeKey. It also turns the daemon's notification maps into Qt signals.
 * m_socket alone means an attempt is under way; m_socket together with m_stream means connected.
 * Every failure goes through releaseSocket() and restarts the single-shot reconnect timer, which
 * calls connectToDaemon() again. Candidate names are tried in order within one attempt.
 */
#include "ipc/ClientEndpoint.h"

#include "BuildConfig.h"
#include "core/LoggerManager.h"
#include "core/ServiceUrls.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"
#include "ipc/ProtocolNumbers.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>

const QString ClientEndpoint::commandTypeKey = QStringLiteral("command");
const QString ClientEndpoint::commandConfigurationKey = QStringLiteral("configuration");
const QString ClientEndpoint::commandClientProcessIDKey = QStringLiteral("clientProcessID");
const QString ClientEndpoint::commandDomainsListKey = QStringLiteral("domainsList");
const QString ClientEndpoint::commandAllowLocalNetworkKey = QStringLiteral("allowLocalNetwork");
const QString ClientEndpoint::commandConnect = QStringLiteral("VPN_CONNECT");
const QString ClientEndpoint::commandDisconnect = QStringLiteral("VPN_DISCONNECT");
const QString ClientEndpoint::commandLogin = QStringLiteral("VPN_LOGIN");
const QString ClientEndpoint::commandLogout = QStringLiteral("VPN_LOGOUT");
const QString ClientEndpoint::commandEnableVPNKillSwitch = QStringLiteral("VPN_ENABLE_KILL_SWITCH");
const QString ClientEndpoint::commandDisableVPNKillSwitch = QStringLiteral("VPN_DISABLE_KILL_SWITCH");

QString ClientEndpoint::socketName(const QString& nameSuffix)
{
    // Outside code is only told the shared name; the private-directory name is reached through
    // candidateNames().
    return DaemonSocketPlace(nameSuffix).sharedSocketName();
}

QStringList ClientEndpoint::killSwitchDomains()
{
    // Every endpoint the client calls lies below one of the two API bases.
    QStringList hosts;
    // The host list keeps its order (platform first, then account) and skips invalid or host-less
    // URLs. When both bases share a host, it appears once.
    for (const QUrl& base : { ServiceUrls::platformApi(), ServiceUrls::accountApi() }) {
        const QString host = base.host(QUrl::FullyDecoded);
        if (base.isValid() && !host.isEmpty() && !hosts.contains(host)) {
            hosts.append(host);
        }
    }
    return hosts;
}

ClientEndpoint::ClientEndpoint(const QString& nameSuffix, QObject* parent)
    : ClientEndpoint(nameSuffix, static_cast<uid_t>(BuildConfig::daemonUid), parent)
{
}

ClientEndpoint::ClientEndpoint(const QString& nameSuffix, uid_t daemonUid, QObject* parent)
    : ClientEndpoint(DaemonSocketPlace(nameSuffix), daemonUid, parent)
{
}

// The other two constructors end here; the uid can be passed in directly instead of coming from
// BuildConfig.
ClientEndpoint::ClientEndpoint(DaemonSocketPlace place, uid_t daemonUid, QObject* parent)
    : QObject(parent)
    , m_place(std::move(place))
    , m_daemonUid(daemonUid)
    , m_reconnectTimer(new QTimer(this))
{
    // Registering the type lets std::optional<QString>, the argument of forbiddenReceived, pass
    // through queued connections.
    qRegisterMetaType<std::optional<QString>>();
    m_reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::CoarseTimer);
    m_reconnectTimer->setInterval(ReconnectIntervalMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ClientEndpoint::connectToDaemon);
    // The first attempt runs from the event loop, once the owner has connected its signals.
    QTimer::singleShot(0, this, &ClientEndpoint::connectToDaemon);
}

void ClientEndpoint::log(const QString& message)
{
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("CLIENT"), message);
    }
}

void ClientEndpoint::connectToDaemon()
{
    // A timer firing while an attempt or connection exists does nothing.
    if (m_socket) {
        return;
    }
    log(QStringLiteral("Connecting to the daemon"));
    // candidateNames() returns one or two names, never none, so takeFirst() always has an element.
    m_pendingNames = candidateNames();
    connectToName(m_pendingNames.takeFirst());
}

QStringList ClientEndpoint::candidateNames()
{
    // The directory is checked again on every attempt, so a change in its ownership or mode takes
    // effect at the next reconnect.
    const SocketDirectoryCheck::Verdict verdict = SocketDirectoryCheck::check(m_place.directory(), m_daemonUid);
    if (verdict == SocketDirectoryCheck::Verdict::Trusted) {
        // Clearing the remembered verdict makes a later distrust get logged again.
        m_loggedVerdict.reset();
        // The private directory's name is tried first; the shared name serves as the fallback when
        // nothing answers there.
        return { m_place.socketName(), m_place.sharedSocketName() };
    }
    // Each distinct verdict is logged once; repeated reconnects with the same verdict stay quiet.
    if (m_loggedVerdict != verdict) {
        m_loggedVerdict = verdict;
        log(QStringLiteral("Not looking for the daemon in %1: %2")
                .arg(m_place.directory(), SocketDirectoryCheck::describe(verdict)));
    }
    return { m_place.sharedSocketName() };
}

void ClientEndpoint::connectToName(const QString& name)
{
    // Each attempt uses a fresh socket, so signals from a replaced socket can be told apart by
    // sender().
    m_socket = new QLocalSocket(this);
    connect(m_socket, &QLocalSocket::connected, this, &ClientEndpoint::socketConnected);
    connect(m_socket, &QLocalSocket::disconnected, this, &ClientEndpoint::socketDisconnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &ClientEndpoint::socketFailed);
    m_socket->connectToServer(name, QIODevice::ReadWrite);
}

void ClientEndpoint::socketConnected()
{
    // Ignores a connected signal from a socket that has since been replaced.
    if (!m_socket || sender() != m_socket) {
        return;
    }
    // Anyone can create a socket under /tmp: only a daemon of the expected user gets the user's
    // commands and credentials.
    const std::optional<PeerCredentials> peer = PeerCredentials::of(*m_socket);
    if (!peer || peer->uid() != m_daemonUid) {
        refuseDaemon(peer
                ? QStringLiteral("the local service runs as user %1, expected %2").arg(peer->uid()).arg(m_daemonUid)
                : QStringLiteral("the local service's user is unknown"));
        return;
    }

    // Once a daemon is accepted, no other name is tried; a later error reports unavailability
    // instead.
    m_pendingNames.clear();
    log(QStringLiteral("Connected to the daemon"));
    // The stream is parented to this object, not to the socket, so releaseSocket() deletes both
    // explicitly.
    m_stream = new MessagesStream(m_socket, this);
    connect(m_stream, &MessagesStream::received, this, &ClientEndpoint::messageReceived);
    emit daemonConnected();
}

void ClientEndpoint::refuseDaemon(const QString& reason)
{
    // Ends the connection without the disconnection path: to the owner this is a daemon that
    // cannot be reached.
    m_socket->disconnect(this);
    m_socket->abort();
    log(QStringLiteral("Error when working with the daemon: %1").arg(reason));
    // Releasing before starting the timer leaves m_socket null, so the next connectToDaemon() is
    // not skipped.
    releaseSocket();
    m_reconnectTimer->start();
    emit daemonUnavailable(reason);
}

void ClientEndpoint::socketDisconnected()
{
    // A late signal of a socket already replaced by a newer attempt is no news.
    if (m_socket && sender() != m_socket) {
        return;
    }
    log(QStringLiteral("Disconnected from the daemon"));
    emit daemonDisconnected();
    releaseSocket();
    // After a disconnection, a new attempt starts every ReconnectIntervalMs until one succeeds.
    m_reconnectTimer->start();
}

void ClientEndpoint::socketFailed()
{
    // The failing socket may already have been replaced by a newer attempt, so it is taken from
    // sender() and compared.
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket || (m_socket && socket != m_socket)) {
        return;
    }
    const QString error = socket->errorString();
    // Nothing answered at this name (e.g. a newer daemon's directory while an older daemon runs):
    // the next name is tried at once.
    if (!m_stream && !m_pendingNames.isEmpty()) {
        log(QStringLiteral("No daemon at %1: %2").arg(socket->serverName(), error));
        releaseSocket();
        connectToName(m_pendingNames.takeFirst());
        return;
    }
    log(QStringLiteral("Error when working with the daemon: %1").arg(error));
    emit daemonUnavailable(error);
    releaseSocket();
    m_reconnectTimer->start();
}

void ClientEndpoint::releaseSocket()
{
    if (m_stream) {
        // deleteLater() is used because these objects are usually still emitting the signal that
        // led here; deleting them at once would destroy a sender mid-emission.
        m_stream->deleteLater();
        // Nulling the pointers marks the endpoint idle, which connectToDaemon() and sendCommand()
        // check.
        m_stream = nullptr;
    }
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void ClientEndpoint::sendConnect(const OpenVPNConfigurationModel& configuration)
{
    sendCommand({ { commandTypeKey, commandConnect }, { commandConfigurationKey, configuration.serialize() } });
}

void ClientEndpoint::sendDisconnect()
{
    sendCommand({ { commandTypeKey, commandDisconnect } });
}

void ClientEndpoint::sendLogin()
{
    sendCommand({ { commandTypeKey, commandLogin } });
}

void ClientEndpoint::sendLogout()
{
    sendCommand({ { commandTypeKey, commandLogout } });
}

void ClientEndpoint::sendEnableVPNKillSwitch(bool allowLocalNetwork)
{
    // The kill-switch command carries this process's pid, the de-duplicated API hosts and the
    // local-network flag.
    sendCommand({ { commandTypeKey, commandEnableVPNKillSwitch },
        { commandClientProcessIDKey, QCoreApplication::applicationPid() },
        { commandDomainsListKey, killSwitchDomains() }, { commandAllowLocalNetworkKey, allowLocalNetwork } });
}

void ClientEndpoint::sendDisableVPNKillSwitch(bool allowLocalNetwork)
{
    // Disabling sends only the local-network flag, without a pid or domains.
    sendCommand(
        { { commandTypeKey, commandDisableVPNKillSwitch }, { commandAllowLocalNetworkKey, allowLocalNetwork } });
}

void ClientEndpoint::sendCommand(const QVariantMap& command)
{
    const QString name = command.value(commandTypeKey).toString();
    // A command issued while not connected is logged and dropped. It is not queued, and nothing
    // resends it after a reconnect.
    if (!m_socket || !m_stream) {
        log(QStringLiteral("Cannot send the command %1").arg(LoggerManager::peerText(name)));
        return;
    }
    log(QStringLiteral("Send %1").arg(LoggerManager::peerText(name)));
    m_stream->send(command);
}

void ClientEndpoint::messageReceived(const QVariantMap& message)
{
    // Missing keys read as empty strings, so an absent type falls through to the
    // unknown-notification branch.
    const QString type = message.value(DaemonEndpoint::notificationTypeKey).toString();
    const QString version = message.value(DaemonEndpoint::notificationVersionKey).toString();
    const QString uid = message.value(DaemonEndpoint::notificationVPNUidKey).toString();
    const QString received = QStringLiteral("%1('%2') received");
    // What a daemon sends is cut in the log, like everything a peer chooses.
    const auto cut = [](const QString& text) { return LoggerManager::peerText(text); };

    if (type == DaemonEndpoint::notificationReady) {
        log(received.arg(type, cut(version)));
        emit readyReceived(version);
    } else if (type == DaemonEndpoint::notificationForbidden) {
        // The key's presence decides the argument: a present but empty group still yields a value,
        // and an absent key yields nullopt.
        const QVariant servedGroup = message.value(DaemonEndpoint::notificationServedGroupKey);
        log(servedGroup.isValid() ? QStringLiteral("%1('%2') received").arg(type, cut(servedGroup.toString()))
                                  : QStringLiteral("%1 received").arg(type));
        emit forbiddenReceived(
            servedGroup.isValid() ? std::optional<QString>(servedGroup.toString()) : std::optional<QString>());
    } else if (type == DaemonEndpoint::notificationVPNConnecting) {
        log(received.arg(type, cut(uid)));
        emit vpnConnectingReceived();
    } else if (type == DaemonEndpoint::notificationVPNConnected) {
        log(received.arg(type, cut(uid)));
        emit vpnConnectedReceived();
    } else if (type == DaemonEndpoint::notificationVPNDisconnecting) {
        log(received.arg(type, cut(uid)));
        emit vpnDisconnectingReceived();
    } else if (type == DaemonEndpoint::notificationVPNDisconnected) {
        log(received.arg(type, cut(uid)));
        emit vpnDisconnectedReceived();
    } else if (type == DaemonEndpoint::notificationVPNReconnecting) {
        log(received.arg(type, cut(uid)));
        emit vpnReconnectingReceived();
    } else if (type == DaemonEndpoint::notificationVPNReconnected) {
        log(received.arg(type, cut(uid)));
        emit vpnReconnectedReceived();
    } else if (type == DaemonEndpoint::notificationVPNMessage) {
        const QString text = message.value(DaemonEndpoint::notificationMessageKey).toString();
        log(QStringLiteral("%1('%2','%3') received").arg(type, cut(uid), cut(text)));
        emit vpnMessageReceived(text);
    } else if (type == DaemonEndpoint::notificationVPNError) {
        const QString error = message.value(DaemonEndpoint::notificationErrorKey).toString();
        log(QStringLiteral("%1('%2','%3') received").arg(type, cut(uid), cut(error)));
        // A missing auth-error flag reads as false.
        emit vpnErrorReceived(error, message.value(DaemonEndpoint::notificationIsAuthErrorKey).toBool());
    } else if (type == DaemonEndpoint::notificationVPNStatistics) {
        // The deltas are logged as numbers, so they need no cutting.
        const qulonglong recvDelta
            = ProtocolNumbers::toUnsigned64(message.value(DaemonEndpoint::notificationRecvDeltaKey));
        const qulonglong sentDelta
            = ProtocolNumbers::toUnsigned64(message.value(DaemonEndpoint::notificationSentDeltaKey));
        log(QStringLiteral("%1(%2,%3) received").arg(type, QString::number(recvDelta), QString::number(sentDelta)));
        emit vpnStatisticsReceived(recvDelta, sentDelta);
    } else if (type == DaemonEndpoint::notificationVPNInformation) {
        const QString serverIP = message.value(DaemonEndpoint::notificationServerIPKey).toString();
        log(QStringLiteral("%1(%2,%3) received").arg(type, cut(uid), cut(serverIP)));
        // The signal gets the uid and server IP uncut; only the log line uses the cut text.
        emit vpnInformationReceived(uid, serverIP);
    } else {
        log(QStringLiteral("Unknown notification %1 received").arg(cut(type)));
        // An unrecognised type is forwarded together with the whole map, so the receiver can
        // inspect every field.
        emit unknownReceived(type, message);
    }
}
