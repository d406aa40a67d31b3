#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

// Two connected ends of a real local socket, served from a private temporary directory.
class LocalSocketPair {
public:
    LocalSocketPair();

    bool isConnected() const;
    // The end that the test writes to and reads from.
    QLocalSocket& near() { return m_near; }
    // The accepted end, which the code under test wraps; owned by the pair.
    QLocalSocket& far() { return *m_far; }

    // Writes `bytes` in one piece and runs the event loop until the far end has read something.
    bool writeAndDeliver(const QByteArray& bytes);

private:
    QTemporaryDir m_directory;
    QLocalServer m_server;
    QLocalSocket m_near;
    QLocalSocket* m_far = nullptr;
};
