#pragma once

#include "ipc/InstanceReply.h"
#include "ipc/InstanceRequest.h"
#include "ipc/InstanceResponder.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class MessagesStream;
class QLocalServer;
class QLocalSocket;

// The instance command channel: the running client listens on a local socket, and short-lived
// processes of the client (a second launch, the tray probe, the command line) send it one command
// each. Both ends deal with their own user only: the listener hears nobody else, and a sender
// neither sends to nor believes a listener of another user, who may have taken the name first
// where every user can create names (/tmp).
class ApplicationController : public QObject {
    Q_OBJECT

public:
    static const QString commandTypeKey;
    static const QString commandShowWindow;
    static const QString commandSystemTrayIconAvailable;
    static const QString commandSystemTrayIconUnavailable;

    // "com.lumenharbor.lumenharbor" followed by the suffix, in $XDG_RUNTIME_DIR when that is a
    // directory of this user that nobody else may enter, where no other user can take the name;
    // otherwise in /tmp.
    static QString socketName(const QString& nameSuffix);

    // Starts listening at once; says in the log when it cannot, and who holds the name.
    ApplicationController(const QString& nameSuffix, QObject* parent);

    bool isListening() const;

    static bool fireShowWindow(const QString& nameSuffix);
    static bool fireSystemTrayIconAvailable(const QString& nameSuffix);
    static bool fireSystemTrayIconUnavailable(const QString& nameSuffix);
    // One exchange: connect, send, wait (at most one second) for the running instance to close the
    // connection. True when it did.
    static bool sendCommand(const QString& nameSuffix, const QVariantMap& message);

    // How a command that expects a reply went.
    struct Exchange {
        enum class Result {
            Replied,
            // Nothing listens: no client runs.
            NoInstance,
            // The connection closed without a reply: the client refused this user.
            Refused,
            TimedOut,
            // Another user listens at the name; nothing was sent and nothing is believed.
            AnotherUser,
        };
        Result result;
        std::optional<InstanceReply> reply;
    };
    // Sends `request` and waits up to `timeoutMs` for the reply.
    static Exchange request(const QString& nameSuffix, const InstanceRequest& request, int timeoutMs);

signals:
    void showWindowReceived();
    void systemTrayIconAvailableReceived();
    void systemTrayIconUnavailableReceived();
    // A command of the command line; answer it through `responder` (now or later), which is gone
    // once the sender has left.
    void requestReceived(const InstanceRequest& request, InstanceResponder* responder);

private slots:
    void acceptNewConnection();

private:
    // How one connection to the listener ended.
    struct Conversation {
        enum class End { Received, Closed, NoListener, AnotherUser, Failed, TimedOut };
        End end;
        QVariantMap reply;
    };
    // Connects to `path`, checks that the listener is this user, sends `message` and waits at most
    // `timeoutMs` for the first message back or the close.
    static Conversation converse(const QString& path, const QVariantMap& message, int timeoutMs);
    static std::optional<QString> privateRuntimeDirectory();
    static void logListenFailure(const QString& name, const QString& error);

    // Handles the message that arrived on `stream`; false when a reply is still to come and the
    // connection stays open until then.
    bool processCommand(const QVariantMap& message, MessagesStream* stream, QLocalSocket* socket);

    QLocalServer* m_server;
};
