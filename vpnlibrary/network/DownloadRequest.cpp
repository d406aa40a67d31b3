/*
 * Downloads one URL into one file. The constructor arms a zero-delay single-shot timer, so
 * execute() runs on the next event-loop turn, after the creator has connected to completed/failed.
 * execute() asks the NetworkManager for a GET operation and connects both of its outcomes. Each
 * outcome handler first releases the operation, then writes the file or reports the error. The
 * destructor releases the operation too, so a request destroyed mid-download stops holding the
 * exchange.
 */
#include "network/DownloadRequest.h"

#include "core/LoggerManager.h"
#include "network/NetworkManager.h"
#include "network/NetworkOperation.h"

#include <QFile>

DownloadRequest::DownloadRequest(NetworkManager* manager, const QUrl& url, const QString& path, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_url(url)
    , m_path(path)
{
    // Deferring execute() lets a caller that connects right after construction still receive the
    // outcome.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DownloadRequest::execute);
    m_timer.start(0);
}

DownloadRequest::~DownloadRequest()
{
    NetworkOperation::release(m_operation, this);
}

void DownloadRequest::execute()
{
    log(QStringLiteral("Request '%1' started").arg(m_url.toString()));
    // Release does nothing on a null pointer, so this only drops an exchange if execute() runs a
    // second time.
    NetworkOperation::release(m_operation, this);
    m_operation = m_manager->get(m_url, {}, {});
    connect(m_operation, &NetworkOperation::operationSucceed, this, &DownloadRequest::requestSucceed);
    connect(m_operation, &NetworkOperation::operationFailed, this, &DownloadRequest::requestFailed);
}

void DownloadRequest::requestSucceed(int /*httpStatus*/, const QByteArray& data)
{
    // Released first so that no further signal from this operation reaches the object; the body is
    // already held in data.
    NetworkOperation::release(m_operation, this);
    log(QStringLiteral("Request '%1' succeed").arg(m_url.toString()));
    QFile file(m_path);
    // Truncate replaces any existing file, and Unbuffered skips QFile's own buffer, so write()
    // below reports what the device accepted.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString error = file.errorString();
        log(QStringLiteral("Request '%1' failed: %2").arg(m_url.toString(), error));
        emit failed(error);
        return;
    }
    // A short write (for example a full disk) must not pass for a complete file.
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.close();
        // The partial file is deleted so that no truncated download is left at m_path.
        file.remove();
        log(QStringLiteral("Request '%1' failed: %2").arg(m_url.toString(), error));
        emit failed(error);
        return;
    }
    file.close();
    emit completed(m_path);
}

// The cancelled flag, set by the reply time-out, is ignored: a timed-out download fails like any
// other, and nothing here retries it.
void DownloadRequest::requestFailed(int httpStatus, const QString& error, bool /*cancelled*/)
{
    NetworkOperation::release(m_operation, this);
    log(QStringLiteral("Request '%1' failed: %2 (HTTP status: %3)")
            .arg(m_url.toString(), error, QString::number(httpStatus)));
    emit failed(error);
}

void DownloadRequest::log(const QString& message) const
{
    if (auto* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("NETWORK"), message);
    }
}
