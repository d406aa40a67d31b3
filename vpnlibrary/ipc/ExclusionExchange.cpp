#include "ipc/ExclusionExchange.h"

#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"
#include "ipc/SocketDirectoryCheck.h"

#include <QDeadlineTimer>

ExclusionExchange::ExclusionExchange(
    const DaemonSocketPlace& place, uid_t daemonUid, ExclusionRequest request, QObject* parent)
    : QObject(parent)
    , m_place(place)
    , m_daemonUid(daemonUid)
    , m_request(request)
    , m_socket(new QLocalSocket(this))
    , m_stream(new MessagesStream(m_socket, this))
{
    qRegisterMetaType<ExclusionReply>();
    connect(m_socket, &QLocalSocket::connected, this, &ExclusionExchange::socketConnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &ExclusionExchange::socketFailed);
    // The stream reads what came before the close first: a reply sent together with the close has
    // finished the exchange by then.
    connect(m_socket, &QLocalSocket::disconnected, this,
        [this] { finish(ExclusionReply(ExclusionReply::Outcome::NoReply)); });
    connect(m_stream, &MessagesStream::received, this, [this](const QVariantMap& message) {
        if (m_connected) {
            finish(ExclusionReply::fromMessage(m_request, message));
        }
    });
}

void ExclusionExchange::start()
{
    // Only a directory where no other user can place a name holds the daemon's socket.
    switch (SocketDirectoryCheck::check(m_place.directory(), m_daemonUid)) {
    case SocketDirectoryCheck::Verdict::Trusted:
        break;
    case SocketDirectoryCheck::Verdict::Missing:
        finish(ExclusionReply(ExclusionReply::Outcome::NotRunning));
        return;
    default:
        finish(ExclusionReply(ExclusionReply::Outcome::Untrusted));
        return;
    }
    m_socket->connectToServer(m_place.exclusionSocketName(), QIODevice::ReadWrite);
}

void ExclusionExchange::socketConnected()
{
    const std::optional<PeerCredentials> peer = PeerCredentials::of(*m_socket);
    if (!peer || peer->uid() != m_daemonUid) {
        finish(ExclusionReply(ExclusionReply::Outcome::Untrusted));
        m_socket->abort();
        return;
    }
    m_connected = true;
    m_stream->send(m_request.toMessage());
}

void ExclusionExchange::socketFailed(QLocalSocket::LocalSocketError error)
{
    // The daemon closing after its reply is the normal end; `disconnected` follows.
    if (error == QLocalSocket::PeerClosedError) {
        return;
    }
    finish(ExclusionReply(m_connected ? ExclusionReply::Outcome::NoReply : ExclusionReply::Outcome::NotRunning));
}

void ExclusionExchange::timeOut()
{
    finish(ExclusionReply(ExclusionReply::Outcome::NoReply));
}

void ExclusionExchange::finish(const ExclusionReply& reply)
{
    if (m_reply) {
        return;
    }
    m_reply = reply;
    m_socket->disconnect(this);
    m_socket->abort();
    emit finished(reply);
}

ExclusionReply ExclusionExchange::waitForReply(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_reply && !deadline.hasExpired()) {
        const int remaining = static_cast<int>(qMax<qint64>(1, deadline.remainingTime()));
        if (m_socket->state() == QLocalSocket::ConnectingState) {
            m_socket->waitForConnected(remaining);
        } else if (m_socket->bytesToWrite() > 0) {
            // Waiting for a reply before the request has left would wait for nothing.
            m_socket->waitForBytesWritten(remaining);
        } else if (!m_socket->waitForReadyRead(remaining) && m_socket->state() == QLocalSocket::UnconnectedState) {
            finish(ExclusionReply(ExclusionReply::Outcome::NoReply));
        }
    }
    timeOut();
    return *m_reply;
}
