#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkRequest;

// One HTTP exchange, real or simulated, that reports exactly one outcome: operationSucceed with the
// status and body, or operationFailed with the status, an error text and whether it was cancelled
// (the reply time-out). A simulated outcome always arrives on a later event-loop turn.
class NetworkOperation : public QObject {
    Q_OBJECT

public:
    // A real exchange; takes ownership of the request. The reply is released as soon as the
    // outcome is reported, or aborted if the operation is destroyed before that.
    NetworkOperation(QNetworkRequest* request, QNetworkReply* reply, QObject* parent = nullptr);
    // A simulated exchange answering with the given status and body.
    NetworkOperation(int httpStatus, const QByteArray& data, QObject* parent = nullptr);
    ~NetworkOperation() override;

    // Disconnects `receiver` from the operation, schedules its deletion and clears the pointer; the
    // one way a request lets go of its current exchange.
    static void release(QPointer<NetworkOperation>& operation, const QObject* receiver);

    // Bound on every real exchange, in milliseconds.
    static constexpr int replyTimeout = 10000;

signals:
    void operationSucceed(int httpStatus, const QByteArray& data);
    void operationFailed(int httpStatus, const QString& error, bool cancelled);

private slots:
    void requestCompleted();
    void requestFailed(int httpStatus, const QString& error, bool cancelled);
    void simulateRequest();

private:
    void onReplyError(QNetworkReply::NetworkError code);
    void releaseReply();

    std::unique_ptr<QNetworkRequest> m_request;
    QPointer<QNetworkReply> m_reply;
    const int m_httpStatus = 0;
    const QByteArray m_data;
    bool m_reported = false;
};
