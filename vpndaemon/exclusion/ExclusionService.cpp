/*
 * Serves the exclusion socket: the constructor listens on every name it is given, and each new
 * connection is either refused at once or wrapped in a MessagesStream that is answered once. A
 * peer passes only when the kernel gives its credentials and the policy allows them, and only
 * while fewer than MaxConnections streams are open. The first message goes through answer, reply
 * and then exclude, end or the group's member list. m_connections is shared by
 * acceptNewConnections, which reads it, and by serve, which raises it and lowers it exactly once
 * per served connection.
 */
#include "exclusion/ExclusionService.h"

#include "exclusion/ExclusionGroup.h"
#include "service/DaemonLog.h"
#include "system/ProcessRecord.h"

#include "ipc/ExclusionReply.h"
#include "ipc/ExclusionRequest.h"
#include "ipc/MessagesStream.h"
#include "ipc/NamedLocalServer.h"
#include "ipc/PeerCredentials.h"
#include "ipc/RefusalLog.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariantList>

#include <memory>
#include <utility>

namespace {

// A refusal here has no parsed request to answer, so the reply is shaped as the answer to
// ExclusionRequest::list().
QVariantMap refusal(const QString& text)
{
    return ExclusionReply(ExclusionReply::Outcome::Refused, text).toMessage(ExclusionRequest::list());
}

} // namespace

// The RefusalLog is a child of the service, so the service deletes it.
ExclusionService::ExclusionService(
    const QStringList& socketNames, PeerPolicy policy, ExclusionGroup* group, QString whyNone, QObject* parent)
    : QObject(parent)
    , m_firstName(socketNames.value(0))
    , m_policy(std::move(policy))
    , m_group(group)
    , m_whyNone(std::move(whyNone))
    , m_refusals(new RefusalLog(&ExclusionService::log, this))
{
    // A name that cannot be listened on is skipped, so the service can run on only the names that
    // worked.
    for (const QString& name : socketNames) {
        listenAt(name);
    }
}

ExclusionService::~ExclusionService() = default;

bool ExclusionService::isListening() const
{
    // Only servers that started listening are kept, so the front is the first name's only if that
    // name worked. With names "a" and "b" and "a" failing, the front is "b" and this returns
    // false.
    return !m_listening.empty() && m_listening.front()->name() == m_firstName;
}

void ExclusionService::listenAt(const QString& name)
{
    // A null server means listening failed; it is neither connected nor kept.
    if (NamedLocalServer* server = NamedLocalServer::listenAt(name, &ExclusionService::log, this)) {
        connect(server, &QLocalServer::newConnection, this, &ExclusionService::acceptNewConnections);
        m_listening.push_back(server);
    }
}

void ExclusionService::log(const QString& message)
{
    qCInfo(lcExclusion).noquote() << message;
}

void ExclusionService::acceptNewConnections()
{
    // sender() tells which of the listening servers signalled; a direct call has none and does
    // nothing.
    auto* server = qobject_cast<QLocalServer*>(sender());
    if (!server) {
        return;
    }
    // One newConnection signal can stand for several waiting sockets, so all of them are taken
    // before returning.
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // Only admitted peers are counted, so refused peers never fill the limit. With 32
        // connections open, the 33rd is aborted until a finish lowers the count.
        if (m_connections >= MaxConnections) {
            m_refusals->refused(QStringLiteral("Exclusion request refused: too many at once"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void ExclusionService::serve(QLocalSocket* socket)
{
    const std::optional<PeerCredentials> peer = PeerCredentials::of(*socket);
    // A peer whose credentials cannot be read is refused like one the policy rejects, but the log
    // line differs.
    if (!peer || !m_policy.allows(*peer)) {
        m_refusals->refused(peer ? QStringLiteral("Exclusion request refused: user %1 is not allowed").arg(peer->uid())
                                 : QStringLiteral("Exclusion request refused: its user is unknown"));
        refuse(socket);
        return;
    }
    // The count goes up only here and comes down only in finish, so the two must stay paired.
    ++m_connections;
    auto* stream = new MessagesStream(socket, this);
    // Making the stream the socket's parent means deleting the stream also deletes the socket.
    socket->setParent(stream);
    auto* timeout = new QTimer(stream);
    timeout->setSingleShot(true);
    timeout->start(RequestTimeoutMs);
    // Whichever comes first ends the connection; the stream's own connections go with it.
    const auto finish = [this, stream, done = std::make_shared<bool>(false)] {
        if (!std::exchange(*done, true)) {
            --m_connections;
            stream->deleteLater();
        }
    };
    // Using the stream as context breaks this connection and the others when the stream is
    // deleted.
    connect(timeout, &QTimer::timeout, stream, finish);
    connect(stream, &MessagesStream::closed, stream, finish);
    connect(stream, &MessagesStream::failed, stream, finish);
    connect(
        stream, &MessagesStream::received, stream, [this, stream, socket, peer = *peer](const QVariantMap& request) {
            // One request per connection: whatever follows is not read.
            disconnect(stream, &MessagesStream::received, stream, nullptr);
            // The reply goes out before the disconnect, and QLocalSocket writes pending data
            // before it closes.
            stream->send(answer(request, peer));
            socket->disconnectFromServer();
        });
}

// Refused sockets are not counted and get no MessagesStream; they live only until they disconnect.
void ExclusionService::refuse(QLocalSocket* socket)
{
    // Any local user can connect in a loop: a refusal costs no encryption and reads nothing.
    if (m_refusalFrame.isEmpty()) {
        // The frame is serialized on the first refusal and reused after that.
        m_refusalFrame
            = MessagesStream::serialize(refusal(QStringLiteral("This user may not use the Lumenharbor daemon")));
    }
    // The service becomes the socket's parent, so a socket that never disconnects is still deleted
    // with the service.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(m_refusalFrame);
    socket->disconnectFromServer();
}

QVariantMap ExclusionService::answer(const QVariantMap& message, const PeerCredentials& peer)
{
    // A message that is not a known request gets the same refusal shape as a rejected peer, with
    // "Unknown request" as the text.
    const std::optional<ExclusionRequest> request = ExclusionRequest::fromMessage(message);
    if (!request) {
        return refusal(QStringLiteral("Unknown request"));
    }
    return reply(*request, peer).toMessage(*request);
}

ExclusionReply ExclusionService::reply(const ExclusionRequest& request, const PeerCredentials& peer)
{
    // Without a group, List still succeeds with an empty list, while Exclude and End are refused
    // with m_whyNone as the reason.
    if (!m_group) {
        return request.kind() == ExclusionRequest::Kind::List
            ? ExclusionReply(ExclusionReply::Outcome::Done)
            : ExclusionReply(ExclusionReply::Outcome::Refused,
                QStringLiteral("Applications cannot run outside the tunnel here: %1").arg(m_whyNone));
    }
    switch (request.kind()) {
    case ExclusionRequest::Kind::Exclude:
        return exclude(request.pid(), peer);
    case ExclusionRequest::Kind::End:
        return end(request.pid(), peer);
    // List leaves the switch and falls to the return below.
    case ExclusionRequest::Kind::List:
        break;
    }
    // Members are looked up by the peer's uid only, so a user never sees another user's
    // exclusions.
    return ExclusionReply(ExclusionReply::Outcome::Done, QString(), m_group->members(peer.uid()));
}

ExclusionReply ExclusionService::exclude(pid_t pid, const PeerCredentials& peer)
{
    const auto refused = [](const QString& text) { return ExclusionReply(ExclusionReply::Outcome::Refused, text); };
    // A pid with no process record is refused before any ownership check.
    const std::optional<ProcessRecord> process = ProcessRecord::of(pid);
    if (!process) {
        return refused(QStringLiteral("Process %1 does not exist").arg(pid));
    }
    // The kernel's record, not the message, says whose the process is and who started it.
    if (!process->belongsOnlyTo(peer.uid())) {
        log(QStringLiteral("Exclusion refused: process %1 (user %2) asked for by user %3")
                .arg(pid)
                .arg(process->realUser())
                .arg(peer.uid()));
        return refused(QStringLiteral("Process %1 does not belong to you").arg(pid));
    }
    // Only a direct child qualifies. If the peer is 100 and process 200 has parent 150, the
    // request is refused even when 150 is a child of 100.
    if (process->parent() != peer.pid()) {
        log(QStringLiteral("Exclusion refused: process %1 is not a child of process %2").arg(pid).arg(peer.pid()));
        return refused(QStringLiteral("Process %1 was not started by the program that asked").arg(pid));
    }
    // The group's problem is logged and also passed back to the client inside the refusal text.
    if (const std::optional<QString> problem = m_group->exclude(*process, peer.uid())) {
        log(QStringLiteral("Exclusion of process %1 failed: %2").arg(pid).arg(*problem));
        return refused(QStringLiteral("Process %1 cannot run outside the tunnel: %2").arg(pid).arg(*problem));
    }
    log(QStringLiteral("Process %1 (%2) of user %3 runs outside the tunnel")
            .arg(pid)
            .arg(process->name())
            .arg(peer.uid()));
    return ExclusionReply(ExclusionReply::Outcome::Done);
}

ExclusionReply ExclusionService::end(pid_t pid, const PeerCredentials& peer)
{
    // The requester's record is needed because ending moves the processes to where the requester
    // runs. If the requester has exited, the group is never called.
    const std::optional<ProcessRecord> requester = ProcessRecord::of(peer.pid());
    if (!requester) {
        return ExclusionReply(ExclusionReply::Outcome::Refused, QStringLiteral("The program that asked is gone"));
    }
    // Checking that the exclusion belongs to peer.uid() is the group's job, done through its owner
    // argument.
    if (const std::optional<QString> problem = m_group->end(pid, peer.uid(), *requester)) {
        return ExclusionReply(ExclusionReply::Outcome::Refused, *problem);
    }
    log(QStringLiteral("The exclusion of process %1 of user %2 ended").arg(pid).arg(peer.uid()));
    return ExclusionReply(ExclusionReply::Outcome::Done);
}
