/*
 * Serves one scripted answer per connection on a local socket, reporting each request with its
 * sender's pid before answering and closing.
 */
#include "ExclusionSocketStandin.h"

#include "ipc/MessagesStream.h"

#include <QLocalSocket>

ExclusionSocketStandin::ExclusionSocketStandin(const QString& socketName, QObject* parent)
    : QObject(parent)
    , m_server(this)
    , m_script([](const QVariantMap&, const PeerCredentials&) {
        return Answer { QVariantMap { { QStringLiteral("error"), QStringLiteral("Unknown request") } }, {} };
    })
{
    // Removes a socket file left at that name, which would make listen fail.
    QLocalServer::removeServer(socketName);
    m_server.setSocketOptions(QLocalServer::WorldAccessOption);
    m_server.listen(socketName);
    connect(&m_server, &QLocalServer::newConnection, this, &ExclusionSocketStandin::accept);
}

void ExclusionSocketStandin::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = PeerCredentials::of(*socket);
        auto* stream = new MessagesStream(socket, socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The handler disconnects itself first, so later frames on the same connection are
        // ignored; peer credentials are taken at accept time, and an unknown peer is reported as
        // pid 0 and given zero credentials.
        connect(stream, &MessagesStream::received, socket, [this, socket, stream, peer](const QVariantMap& request) {
            disconnect(stream, &MessagesStream::received, socket, nullptr);
            emit requestReceived(request, peer ? peer->pid() : 0);
            const Answer answer = m_script(request, peer.value_or(PeerCredentials(0, 0, 0, {})));
            if (answer.message) {
                stream->send(*answer.message);
            }
            if (!answer.raw.isEmpty()) {
                socket->write(answer.raw);
            }
            socket->disconnectFromServer();
        });
    }
}
