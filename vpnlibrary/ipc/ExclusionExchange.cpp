/*
 * Runs one request over one local connection. start() picks the candidate names and
 * connectToNext() tries them in order, while socketConnected() checks the peer's uid before
 * anything is written. The first reply, error, close or timeout reaches finish(), which keeps only
 * that first outcome, so finished is emitted once. waitForReply() drives the same slots by
 * blocking on the socket.
 */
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
{
    qRegisterMetaType<ExclusionReply>();
}

QStringList ExclusionExchange::candidateNames() const
{
    // The own directory's name is tried first only when the directory check trusts it for the
    // daemon's uid; otherwise only the /tmp name is tried, and its listener is still checked in
    // socketConnected.
    if (SocketDirectoryCheck::check(m_place.directory(), m_daemonUid) == SocketDirectoryCheck::Verdict::Trusted) {
        return { m_place.exclusionSocketName(), m_place.sharedExclusionSocketName() };
    }
    return { m_place.sharedExclusionSocketName() };
}

void ExclusionExchange::start()
{
    m_pendingNames = candidateNames();
    connectToNext();
}

void ExclusionExchange::connectToNext()
{
    if (m_socket) {
        // It may still be reporting the failure that brought us here.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (m_pendingNames.isEmpty()) {
        finish(ExclusionReply(ExclusionReply::Outcome::NotRunning));
        return;
    }
    m_socket = new QLocalSocket(this);
    connect(m_socket, &QLocalSocket::connected, this, &ExclusionExchange::socketConnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &ExclusionExchange::socketFailed);
    // The stream reads what came before the close first: a reply sent together with the close has
    // finished the exchange by then.
    connect(m_socket, &QLocalSocket::disconnected, this,
        [this] { finish(ExclusionReply(ExclusionReply::Outcome::NoReply)); });
    m_socket->connectToServer(m_pendingNames.takeFirst(), QIODevice::ReadWrite);
}

void ExclusionExchange::socketConnected()
{
    const std::optional<PeerCredentials> peer = PeerCredentials::of(*m_socket);
    // A peer whose credentials cannot be read, or whose uid is not the daemon's, is told nothing:
    // the request is never written.
    if (!peer || peer->uid() != m_daemonUid) {
        finish(ExclusionReply(ExclusionReply::Outcome::Untrusted));
        return;
    }
    // From here on socketFailed treats an error as the daemon going away, not as an empty name to
    // skip.
    m_connected = true;
    auto* stream = new MessagesStream(m_socket, m_socket);
    connect(stream, &MessagesStream::received, this,
        [this](const QVariantMap& message) { finish(ExclusionReply::fromMessage(m_request, message)); });
    stream->send(m_request.toMessage());
}

void ExclusionExchange::socketFailed(QLocalSocket::LocalSocketError error)
{
    // The daemon closing after its reply is the normal end; `disconnected` follows.
    if (error == QLocalSocket::PeerClosedError) {
        return;
    }
    if (m_connected) {
        finish(ExclusionReply(ExclusionReply::Outcome::NoReply));
    } else {
        // Nothing answered at this name: the next one.
        connectToNext();
    }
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
    // Disconnecting before abort() keeps the socket's own disconnected and error signals from
    // re-entering this finished exchange.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished(reply);
}

ExclusionReply ExclusionExchange::waitForReply(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket && !m_reply && !deadline.hasExpired()) {
        // Clamped to at least 1 ms, so a remaining time of 0, or the -1 of an unlimited deadline,
        // never reaches a wait call, where -1 would mean waiting without end.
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
    // Ends a still-unfinished exchange as NoReply once the deadline has passed and leaves a
    // finished one as it is, so m_reply is always set when it is returned.
    timeOut();
    return *m_reply;
}
