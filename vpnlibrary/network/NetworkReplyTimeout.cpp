#include "network/NetworkReplyTimeout.h"

#include <QNetworkReply>
#include <QTimer>

void NetworkReplyTimeout::set(QNetworkReply* reply, int timeout)
{
    if (reply) {
        new NetworkReplyTimeout(reply, timeout); // owned by the reply
    }
}

NetworkReplyTimeout::NetworkReplyTimeout(QNetworkReply* reply, int timeout)
    : QObject(reply)
    , m_reply(reply)
{
    if (reply->isRunning()) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &NetworkReplyTimeout::onTimer);
        m_timer->start(timeout);
    }
}

void NetworkReplyTimeout::onTimer()
{
    // close(), not abort(): the reply ends with OperationCanceledError, which the operation
    // reports as cancelled and the request framework retries.
    if (m_reply->isRunning()) {
        m_reply->close();
    }
}
