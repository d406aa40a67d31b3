#pragma once

#include "ipc/PeerCredentials.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

// A stand-in for the daemon's exclusion socket: a local server at the place given that reads one
// request in the daemon's frames and answers as the test scripts it, then closes, as the daemon
// does. It serves in its thread's event loop: for a blocking client, move it to another thread
// (its server moves with it).
class ExclusionSocketStandin : public QObject {
    Q_OBJECT

public:
    // What to do with one request: a message to send, bytes to send as they are, or nothing; the
    // connection closes after it.
    struct Answer {
        std::optional<QVariantMap> message;
        QByteArray raw;
    };
    using Script = std::function<Answer(const QVariantMap& request, const PeerCredentials& peer)>;

    // Listens at `socketName`: a place's exclusionSocketName() or sharedExclusionSocketName().
    explicit ExclusionSocketStandin(const QString& socketName, QObject* parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    QString socketName() const { return m_server.fullServerName(); }
    // Until a script is set, every request is answered with {"error": "Unknown request"}.
    void setScript(Script script) { m_script = std::move(script); }

signals:
    void requestReceived(QVariantMap request, qint64 peerPid);

private:
    void accept();

    QLocalServer m_server;
    Script m_script;
};
