#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class NetworkManager;
class NetworkOperation;

// Fetches a URL with GET, once, and writes the body to a file. Reports completed(path) or
// failed(error); starts on the next event-loop turn.
class DownloadRequest : public QObject {
    Q_OBJECT

public:
    DownloadRequest(NetworkManager* manager, const QUrl& url, const QString& path, QObject* parent);
    ~DownloadRequest() override;

signals:
    void completed(const QString& path);
    void failed(const QString& error);

private slots:
    void execute();
    void requestSucceed(int httpStatus, const QByteArray& data);
    void requestFailed(int httpStatus, const QString& error, bool cancelled);

private:
    void log(const QString& message) const;

    NetworkManager* m_manager;
    QPointer<NetworkOperation> m_operation;
    QTimer m_timer;
    const QUrl m_url;
    const QString m_path;
};
