#include "ipc/ApplicationController.h"

#include "core/LoggerManager.h"
#include "ipc/InstanceResponder.h"
#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"

#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QTimer>

#include <sys/stat.h>
#include <sys/un.h>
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
    const QString name = QStringLiteral("com.lumenharbor.lumenharbor") + nameSuffix;
    const std::optional<QString> runtime = privateRuntimeDirectory();
    const QString path = runtime.value_or(QString()) + QLatin1Char('/') + name;
    if (runtime && static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path)) {
        return path;
    }
    return QStringLiteral("/tmp/") + name;
}

std::optional<QString> ApplicationController::privateRuntimeDirectory()
{
    const QByteArray directory = qgetenv("XDG_RUNTIME_DIR");
    struct stat status { };
    // A link is not followed: whoever may change it could point it elsewhere later.
    if (!directory.startsWith('/') || ::lstat(directory.constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return std::nullopt;
    }
    return QFile::decodeName(directory);
}

ApplicationController::ApplicationController(const QString& nameSuffix, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Any user may connect; acceptNewConnection() then keeps only the client's own user. With
    // these options Qt binds in a private directory and renames the socket into place, so a file
    // left by a crashed instance does not stand in the way, while another user's file in /tmp
    // (sticky) does.
    m_server->setSocketOptions(QLocalServer::WorldAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ApplicationController::acceptNewConnection);
    const QString name = socketName(nameSuffix);
    if (!m_server->listen(name)) {
        logListenFailure(name, m_server->errorString());
    }
}

void ApplicationController::logListenFailure(const QString& name, const QString& error)
{
    LoggerManager* logger = LoggerManager::instance();
    if (!logger) {
        return;
    }
    struct stat status { };
    if (::lstat(QFile::encodeName(name).constData(), &status) == 0 && status.st_uid != ::geteuid()) {
        logger->logApplicationError(QStringLiteral("Another user (uid %1) holds the instance channel %2: the "
                                                   "command line and later launches cannot reach this window")
                                        .arg(status.st_uid)
                                        .arg(name));
        return;
    }
    logger->logApplicationError(QStringLiteral("Cannot listen on the instance channel %1: %2").arg(name, error));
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
    case InstanceRequest::Command::LocalNetworkAccess:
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
    // The running instance closes the connection once it has handled the command.
    return converse(socketName(nameSuffix), message, ExchangeTimeoutMs).end == Conversation::End::Closed;
}

ApplicationController::Exchange ApplicationController::request(
    const QString& nameSuffix, const InstanceRequest& request, int timeoutMs)
{
    const Conversation conversation = converse(socketName(nameSuffix), request.toMessage(), timeoutMs);
    switch (conversation.end) {
    case Conversation::End::Received: {
        // A reply that does not read as one is no reply.
        std::optional<InstanceReply> reply = InstanceReply::fromMessage(conversation.reply);
        return { reply ? Exchange::Result::Replied : Exchange::Result::Refused, std::move(reply) };
    }
    case Conversation::End::NoListener:
        return { Exchange::Result::NoInstance, std::nullopt };
    case Conversation::End::AnotherUser:
        return { Exchange::Result::AnotherUser, std::nullopt };
    case Conversation::End::TimedOut:
        return { Exchange::Result::TimedOut, std::nullopt };
    case Conversation::End::Closed:
    case Conversation::End::Failed:
        break;
    }
    return { Exchange::Result::Refused, std::nullopt };
}

ApplicationController::Conversation ApplicationController::converse(
    const QString& path, const QVariantMap& message, int timeoutMs)
{
    QEventLoop loop;
    // The first end decides; connecting may already end inside connectToServer(), before the loop
    // runs.
    std::optional<Conversation> outcome;
    auto finish = [&outcome, &loop](Conversation::End end, const QVariantMap& reply = {}) {
        if (!outcome) {
            outcome = Conversation { end, reply };
            loop.quit();
        }
    };

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&finish] { finish(Conversation::End::TimedOut); });
    timer.start(timeoutMs);

    QLocalSocket socket;
    MessagesStream stream(&socket, nullptr);
    bool connected = false;
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        // Whoever took the name first gets nothing of this user's, and is not listened to.
        const std::optional<PeerCredentials> peer = PeerCredentials::of(socket);
        if (!peer || peer->uid() != ::geteuid()) {
            finish(Conversation::End::AnotherUser);
            socket.abort();
            return;
        }
        connected = true;
        stream.send(message);
    });
    QObject::connect(&stream, &MessagesStream::received, &loop, [&finish, &connected](const QVariantMap& reply) {
        if (connected) {
            finish(Conversation::End::Received, reply);
        }
    });
    // The stream reads what came before the close first, so a reply that arrives together with the
    // close has finished the exchange by then.
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&finish] { finish(Conversation::End::Closed); });
    QObject::connect(
        &socket, &QLocalSocket::errorOccurred, &loop, [&finish, &connected](QLocalSocket::LocalSocketError error) {
            // The running instance closing the connection is the normal end; `disconnected` follows.
            if (error != QLocalSocket::PeerClosedError) {
                finish(connected ? Conversation::End::Failed : Conversation::End::NoListener);
            }
        });
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!outcome) {
        loop.exec();
    }
    timer.stop();
    socket.abort();
    return *outcome;
}
