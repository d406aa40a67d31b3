#pragma once

#include "ipc/MessagesStream.h"

#include <QLocalServer>
#include <QObject>
#include <QVariantMap>

#include <memory>

// A stand-in for the daemon that says exactly what a test tells it to, on the daemon's socket
// name with a test's suffix.
class ScriptedDaemon : public QObject {
    Q_OBJECT

public:
    explicit ScriptedDaemon(const QString& nameSuffix);
    ~ScriptedDaemon() override;

    bool isListening() const { return m_server.isListening(); }
    // Runs the event loop until a client has connected.
    bool waitForClient(int timeoutMs = 5000);
    void send(const QVariantMap& message);
    void sendNotification(const QString& type, const QVariantMap& keys = {});

signals:
    void commandReceived(QVariantMap command);

private:
    QLocalServer m_server;
    std::unique_ptr<MessagesStream> m_stream;
};

// A socket name suffix of its own for every test, so that tests never meet each other's sockets.
QString uniqueNameSuffix();
