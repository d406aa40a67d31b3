/*
 * Wraps one exchange so that its owner sees exactly one outcome signal. A real exchange arms the
 * reply time-out and listens to the reply's finished and errorOccurred signals. Whichever handler
 * runs first sets m_reported and emits, and releaseReply() detaches the reply and schedules its
 * deletion. A simulated exchange carries only a status and a body and reports them from a
 * zero-delay timer. Owners let go through release(), and a destructor that runs before the outcome
 * aborts the reply.
 */
#include "network/NetworkOperation.h"

#include "network/NetworkReplyTimeout.h"

#include <QNetworkRequest>
#include <QTimer>

NetworkOperation::NetworkOperation(QNetworkRequest* request, QNetworkReply* reply, QObject* parent)
    : QObject(parent)
    , m_request(request)
    , m_reply(reply)
{
    // The time-out object becomes a child of the reply, while m_request keeps the request alive as
    // long as the operation.
    NetworkReplyTimeout::set(reply, replyTimeout);
    connect(reply, &QNetworkReply::finished, this, &NetworkOperation::requestCompleted);
    connect(reply, &QNetworkReply::errorOccurred, this, &NetworkOperation::onReplyError);
}

NetworkOperation::NetworkOperation(int httpStatus, const QByteArray& data, QObject* parent)
    : QObject(parent)
    , m_httpStatus(httpStatus)
    , m_data(data)
{
    // Deferred so that the caller can connect after construction; with this as context, the call
    // is dropped if the operation is deleted first.
    QTimer::singleShot(0, this, &NetworkOperation::simulateRequest);
}

NetworkOperation::~NetworkOperation()
{
    // An owner that gives up early (a new attempt, a destroyed request) must not leave the
    // exchange running in the access manager.
    if (m_reply) {
        // Disconnected before abort(), so the aborted reply's signals do not call back into an
        // object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NetworkOperation::onReplyError(QNetworkReply::NetworkError code)
{
    if (!m_reply) {
        return;
    }
    // The attribute is empty when no HTTP response arrived, as with connection errors or the
    // time-out, so toInt() yields 0.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The time-out's close() produces OperationCanceledError, so cancelled tells a timed-out reply
    // apart from other failures.
    requestFailed(status, m_reply->errorString(), code == QNetworkReply::OperationCanceledError);
}

void NetworkOperation::requestFailed(int httpStatus, const QString& error, bool cancelled)
{
    releaseReply();
    // A failed reply can emit both errorOccurred and finished, and this flag lets only the first
    // of them report.
    if (m_reported) {
        return;
    }
    m_reported = true;
    emit operationFailed(httpStatus, error, cancelled);
}

void NetworkOperation::requestCompleted()
{
    if (!m_reply) {
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        // Normally reported through errorOccurred already; never finish without an outcome.
        onReplyError(m_reply->error());
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read before releaseReply(), which schedules the reply's deletion.
    const QByteArray body = m_reply->readAll();
    releaseReply();
    if (m_reported) {
        return;
    }
    m_reported = true;
    emit operationSucceed(status, body);
}

void NetworkOperation::simulateRequest()
{
    if (m_reported) {
        return;
    }
    m_reported = true;
    // Example: a mock set with returnNotFoundError() has status 404 and yields
    // operationFailed(404, "HTTP Status: 404", false).
    if (m_httpStatus >= 200 && m_httpStatus <= 299) {
        emit operationSucceed(m_httpStatus, m_data);
    } else {
        emit operationFailed(m_httpStatus, QStringLiteral("HTTP Status: %1").arg(m_httpStatus), false);
    }
}

void NetworkOperation::releaseReply()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply.clear();
    }
}

void NetworkOperation::release(QPointer<NetworkOperation>& operation, const QObject* receiver)
{
    if (operation) {
        // Only the receiver's connections are removed, and clear() leaves the pointer null, so a
        // later release call does nothing.
        operation->disconnect(receiver);
        operation->deleteLater();
        operation.clear();
    }
}
