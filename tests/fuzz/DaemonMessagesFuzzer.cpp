// libFuzzer target for the messages of the daemon protocol once they are out of their frames: the
// commands the daemon takes from a client, and the notifications the client takes from the daemon.
// The first byte chooses the end (even: the daemon's, odd: the client's); the rest is one message
// object or a list of them, handed over in order. Besides crashes it traps when the daemon lets a
// kill-switch command through from a peer it has no kernel record of, when it passes on a connect
// without uid, name or configuration, or when the client passes on VPN news before a READY of its
// own protocol version.
#include "FuzzSupport.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QVariantList messagesIn(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isObject()) {
        return { document.object().toVariantMap() };
    }
    QVariantList messages;
    for (const QJsonValue& value : document.array()) {
        if (value.isObject()) {
            messages.append(value.toObject().toVariantMap());
        }
    }
    return messages;
}

// One endpoint for the whole run, in a socket directory of its own; its socket name in /tmp ends in
// the process id, so that runs side by side do not meet, and the fuzzing script removes a socket
// file that a crashed run left behind.
DaemonEndpoint& daemonEndpoint()
{
    static const QTemporaryDir socketDirectory;
    static DaemonEndpoint endpoint(
        DaemonSocketPlace(QStringLiteral("-fuzz-%1").arg(::getpid()), socketDirectory.path()), PeerPolicy::standard(),
        nullptr);
    static const bool checked = [] {
        QObject::connect(&endpoint, &DaemonEndpoint::enableVPNKillSwitchReceived, [] { Fuzz::require(false); });
        QObject::connect(&endpoint, &DaemonEndpoint::connectReceived,
            [](const QString& uid, const QString& name, const QString& configuration) {
                Fuzz::require(!uid.isEmpty() && !name.isEmpty() && !configuration.isEmpty());
            });
        return true;
    }();
    (void)checked;
    return endpoint;
}

void toDaemon(const QVariantList& messages)
{
    DaemonEndpoint& endpoint = daemonEndpoint();
    for (const QVariant& message : messages) {
        Fuzz::require(QMetaObject::invokeMethod(
            &endpoint, "processMessage", Qt::DirectConnection, Q_ARG(QVariantMap, message.toMap())));
    }
}

void toClient(const QVariantList& messages)
{
    // Never connected to a daemon: no event loop runs while the messages are handed over.
    DaemonConnection connection(QStringLiteral("-fuzz-none-%1").arg(::getpid()), nullptr);
    auto* endpoint = connection.findChild<ClientEndpoint*>();
    Fuzz::require(endpoint != nullptr);
    auto onlyWhenConnected = [&connection] { Fuzz::require(connection.isConnected()); };
    QObject::connect(&connection, &DaemonConnection::vpnConnecting, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnConnected, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnDisconnecting, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnDisconnected, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnMessage, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnError, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnStatistics, onlyWhenConnected);
    QObject::connect(&connection, &DaemonConnection::vpnInformation, onlyWhenConnected);
    for (const QVariant& message : messages) {
        Fuzz::require(QMetaObject::invokeMethod(
            endpoint, "messageReceived", Qt::DirectConnection, Q_ARG(QVariantMap, message.toMap())));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::setUpProcess();
    if (size == 0 || size > 256 * 1024) {
        return 0;
    }
    const QVariantList messages = messagesIn(Fuzz::bytes(data + 1, size - 1));
    if (data[0] & 1) {
        toClient(messages);
    } else {
        toDaemon(messages);
    }
    return 0;
}
