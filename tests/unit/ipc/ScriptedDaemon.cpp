/*
 * Stands in for the daemon in client tests by listening on the client's socket name plus a test's
 * suffix. A connecting client gets a MessagesStream, and each message the client sends is passed
 * on through commandReceived. The test scripts the replies with send and sendNotification, which
 * need a client to have connected first.
 */
#include "ScriptedDaemon.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonEndpoint.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>

ScriptedDaemon::ScriptedDaemon(const QString& nameSuffix)
{
    m_server.listen(ClientEndpoint::socketName(nameSuffix));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        QLocalSocket* socket = m_server.nextPendingConnection();
        // A new connection replaces the stream, so only the latest client is answered.
        m_stream = std::make_unique<MessagesStream>(socket, nullptr);
        connect(m_stream.get(), &MessagesStream::received, this, &ScriptedDaemon::commandReceived);
    });
}

ScriptedDaemon::~ScriptedDaemon() = default;

bool ScriptedDaemon::waitForClient(int timeoutMs)
{
    // After a client has connected the signal has already been emitted, so there is nothing left
    // to wait for.
    if (m_stream) {
        return true;
    }
    QSignalSpy connected(&m_server, &QLocalServer::newConnection);
    return connected.wait(timeoutMs);
}

void ScriptedDaemon::send(const QVariantMap& message)
{
    // m_stream is empty until a client connects, so this must follow waitForClient.
    m_stream->send(message);
}

void ScriptedDaemon::sendNotification(const QString& type, const QVariantMap& keys)
{
    QVariantMap message = keys;
    message.insert(DaemonEndpoint::notificationTypeKey, type);
    send(message);
}

QString uniqueNameSuffix()
{
    static int counter = 0;
    // Using the pid and a per-process counter keeps suffixes distinct across tests and runs, so
    // the second call in process 4242 gives ".test-4242-2".
    return QStringLiteral(".test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}
