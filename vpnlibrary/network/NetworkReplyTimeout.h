#pragma once

#include <QObject>

class QNetworkReply;
class QTimer;

// Closes a reply that is still running after the given time, which ends it with
// QNetworkReply::OperationCanceledError. Lives as a child of the reply, so it dies with it.
class NetworkReplyTimeout : public QObject {
    Q_OBJECT

public:
    static void set(QNetworkReply* reply, int timeout);

private:
    NetworkReplyTimeout(QNetworkReply* reply, int timeout);

private slots:
    void onTimer();

private:
    QNetworkReply* m_reply;
    QTimer* m_timer = nullptr;
};
