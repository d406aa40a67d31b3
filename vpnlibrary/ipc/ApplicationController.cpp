#include "ipc/ApplicationController.h"

#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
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
        connect(stream, &MessagesStream::received, this, [this, stream](const QVariantMap& message) {
            // One command per connection; deleting the stream closes it, which tells the sender
            // that the command was handled.
            disconnect(stream, nullptr, this, nullptr);
            processCommand(message);
            stream->deleteLater();
        });
        connect(stream, &MessagesStream::closed, stream, &QObject::deleteLater);
        connect(stream, &MessagesStream::failed, stream, &QObject::deleteLater);
    }
}

void ApplicationController::processCommand(const QVariantMap& message)
{
    const QString command = message.value(commandTypeKey).toString();
    if (command == commandShowWindow) {
        emit showWindowReceived();
    } else if (command == commandSystemTrayIconAvailable) {
        emit systemTrayIconAvailableReceived();
    } else if (command == commandSystemTrayIconUnavailable) {
        emit systemTrayIconUnavailableReceived();
    }
}

bool ApplicationController::fireShowWindow(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, { { commandTypeKey, commandShowWindow } });
}

bool ApplicationController::fireSystemTrayIconAvailable(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, { { commandTypeKey, commandSystemTrayIconAvailable } });
}

bool ApplicationController::fireSystemTrayIconUnavailable(const QString& nameSuffix)
{
    return sendCommand(nameSuffix, { { commandTypeKey, commandSystemTrayIconUnavailable } });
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
