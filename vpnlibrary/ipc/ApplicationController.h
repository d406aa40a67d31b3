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
// each. Only processes of the client's own user are heard.
class ApplicationController : public QObject {
    Q_OBJECT

public:
    static const QString commandTypeKey;
    static const QString commandShowWindow;
    static const QString commandSystemTrayIconAvailable;
    static const QString commandSystemTrayIconUnavailable;

    // "/tmp/com.lumenharbor.lumenharbor" followed by the suffix.
    static QString socketName(const QString& nameSuffix);

    // Starts listening at once.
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
    // Handles the message that arrived on `stream`; false when a reply is still to come and the
    // connection stays open until then.
    bool processCommand(const QVariantMap& message, MessagesStream* stream, QLocalSocket* socket);

    QLocalServer* m_server;
};
