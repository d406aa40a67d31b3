/*
 * Sets up a connected pair of local sockets. A server listens in a private temporary directory,
 * the near end connects to it, and the accepted far end is kept.
 */
#include "LocalSocketPair.h"

#include <QSignalSpy>

LocalSocketPair::LocalSocketPair()
{
    // If listening or connecting fails, m_far stays null, so isConnected reports false.
    if (!m_server.listen(m_directory.filePath(QStringLiteral("pair")))) {
        return;
    }
    m_near.connectToServer(m_server.fullServerName());
    if (m_near.waitForConnected(5000) && m_server.waitForNewConnection(5000)) {
        m_far = m_server.nextPendingConnection();
    }
}

bool LocalSocketPair::isConnected() const
{
    return m_far && m_near.state() == QLocalSocket::ConnectedState;
}

bool LocalSocketPair::writeAndDeliver(const QByteArray& bytes)
{
    QSignalSpy readyRead(m_far, &QLocalSocket::readyRead);
    m_near.write(bytes);
    m_near.flush();
    return readyRead.wait(5000);
}
