#include "ipc/ApplicationController.h"

#include "ipc/InstanceResponder.h"
#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QTimer>

#include <unistd.h>

const QString ApplicationController::commandTypeKey = QStringLiteral("command");
const QString ApplicationController::commandShowWindow = QStringLiteral("show_window");
const QString ApplicationController::commandSystemTrayIconAvailable = QStringLiteral("system_tray_icon_available");
const QString ApplicationController::commandSystemTrayIconUnavailable = QStringLiteral("system_tray_icon_unavailable");

namespace {

constexpr int ExchangeTimeoutMs = 1000;

} // namespace

QString ApplicationController::socketName(const QString& nameSuffix)
{
    return QStringLiteral("/tmp/com.lumenharbor.lumenharbor") + nameSuffix;
}

ApplicationController::ApplicationController(const QString& nameSuffix, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Any user may connect; acceptNewConnection() then keeps only the client's own user. With
    // these options Qt binds in a private directory and renames the socket into place, so a file
    // left by a crashed instance does not stand in the way.
    m_server->setSocketOptions(QLocalServer::WorldAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ApplicationController::acceptNewConnection);
    m_server->listen(socketName(nameSuffix));
}

bool ApplicationController::isListening() const
{
    return m_server->isListening();
}

void ApplicationController::acceptNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = PeerCredentials::of(*socket);
        if (!peer || peer->uid() != ::geteuid()) {
            // Another user cannot steer this user's window.
            socket->abort();
            socket->deleteLater();
            continue;
        }

        auto* stream = new MessagesStream(socket, m_server);
        // The connection's socket lives exactly as long as its stream.
        socket->setParent(stream);
        connect(stream, &MessagesStream::received, this, [this, stream, socket](const QVariantMap& message) {
            // One command per connection; deleting the stream closes it, which tells the sender
            // that the command was handled. A command with a reply closes after the reply.
            disconnect(stream, nullptr, this, nullptr);
            if (processCommand(message, stream, socket)) {
                stream->deleteLater();
            }
        });
        connect(stream, &MessagesStream::closed, stream, &QObject::deleteLater);
        connect(stream, &MessagesStream::failed, stream, &QObject::deleteLater);
    }
}

bool ApplicationController::processCommand(const QVariantMap& message, MessagesStream* stream, QLocalSocket* socket)
{
    const std::optional<InstanceRequest> request = InstanceRequest::fromMessage(message);
    if (!request) {
        return true;
    }
    switch (request->command()) {
    case InstanceRequest::Command::ShowWindow:
        emit showWindowReceived();
        return true;
    case InstanceRequest::Command::SystemTrayIconAvailable:
        emit systemTrayIconAvailableReceived();
        return true;
    case InstanceRequest::Command::SystemTrayIconUnavailable:
        emit systemTrayIconUnavailableReceived();
        return true;
    case InstanceRequest::Command::Status:
    case InstanceRequest::Command::Connect:
    case InstanceRequest::Command::Disconnect:
    case InstanceRequest::Command::List:
        break;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&ApplicationController::requestReceived))) {
        // Nobody here answers the command line; close as for an unknown command.
        return true;
    }
    auto* responder = new InstanceResponder(stream);
    connect(responder, &InstanceResponder::replied, stream, [stream, socket](const QVariantMap& reply) {
        stream->send(reply);
        // Closes once the reply is written; the stream then goes with `closed`.
        socket->disconnectFromServer();
    });
    emit requestReceived(*request, responder);
    return false;
}

bool ApplicationController::fireShowWindow(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, InstanceRequest(InstanceRequest::Command::ShowWindow).toMessage());
}

bool ApplicationController::fireSystemTrayIconAvailable(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, InstanceRequest(InstanceRequest::Command::SystemTrayIconAvailable).toMessage());
}

bool ApplicationController::fireSystemTrayIconUnavailable(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, InstanceRequest(InstanceRequest::Command::SystemTrayIconUnavailable).toMessage());
}

bool ApplicationController::sendCommand(const QString& nameSuffix, const QVariantMap& message)
{
    enum Outcome { Closed = 0, Error = 1, TimedOut = 2 };

    QEventLoop loop;
    // The first outcome decides; connecting may already fail inside connectToServer(), before the
    // loop runs.
    int outcome = -1;
    auto finish = [&outcome, &loop](int value) {
        if (outcome < 0) {
            outcome = value;
            loop.exit(value);
        }
    };

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&finish] { finish(TimedOut); });
    timer.start(ExchangeTimeoutMs);

    QLocalSocket socket;
    MessagesStream stream(&socket, nullptr);
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&stream, &message] { stream.send(message); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&finish] { finish(Closed); });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&finish](QLocalSocket::LocalSocketError error) {
        // The running instance closing the connection is the success case; `disconnected` follows.
        if (error != QLocalSocket::PeerClosedError) {
            finish(Error);
        }
    });
    socket.connectToServer(socketName(nameSuffix), QIODevice::ReadWrite);
    if (outcome < 0) {
        loop.exec();
    }
    timer.stop();
    socket.abort();
    return outcome == Closed;
}

ApplicationController::Exchange ApplicationController::request(
    const QString& nameSuffix, const InstanceRequest& request, int timeoutMs)
{
    QEventLoop loop;
    std::optional<Exchange> outcome;
    auto finish = [&outcome, &loop](Exchange::Result result, std::optional<InstanceReply> reply) {
        if (!outcome) {
            outcome = Exchange { result, std::move(reply) };
            loop.quit();
        }
    };

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&finish] { finish(Exchange::Result::TimedOut, {}); });
    timer.start(timeoutMs);

    QLocalSocket socket;
    MessagesStream stream(&socket, nullptr);
    const QVariantMap message = request.toMessage();
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&stream, &message] { stream.send(message); });
    QObject::connect(&stream, &MessagesStream::received, &loop, [&finish](const QVariantMap& reply) {
        // A reply that does not read as one is no reply.
        const std::optional<InstanceReply> parsed = InstanceReply::fromMessage(reply);
        finish(parsed ? Exchange::Result::Replied : Exchange::Result::Refused, parsed);
    });
    bool connected = false;
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&connected] { connected = true; });
    // The stream reads what came before the close first, so a reply that arrives together with the
    // close has finished the exchange by then.
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&finish] { finish(Exchange::Result::Refused, {}); });
    QObject::connect(
        &socket, &QLocalSocket::errorOccurred, &loop, [&finish, &connected](QLocalSocket::LocalSocketError error) {
            if (error != QLocalSocket::PeerClosedError) {
                finish(connected ? Exchange::Result::Refused : Exchange::Result::NoInstance, {});
            }
        });
    socket.connectToServer(socketName(nameSuffix), QIODevice::ReadWrite);
    if (!outcome) {
        loop.exec();
    }
    timer.stop();
    socket.abort();
    return *outcome;
}
