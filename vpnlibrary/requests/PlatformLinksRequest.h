#pragma once

#include "models/PlatformLinkModel.h"
#include "network/BaseRequest.h"

#include <QHash>

#include <vector>

// Fetches the links to the other platforms' clients (platform API "/platformsbar") with their icons
// and stores the list once every icon download has ended. Icons already downloaded for the same
// URL are reused; icon files that the new list no longer uses are deleted. Success is announced
// only by the settings store (platformLinksListModelChanged); failures arrive as failed(error).
class PlatformLinksRequest : public BaseRequest {
    Q_OBJECT

public:
    PlatformLinksRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent);

    // Where icons are kept: the application's local data directory.
    static QString iconDirectory();

public slots:
    void onIconDownloaded(const QString& path);
    void onIconFailed(const QString& error);

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;

private:
    void downloadIcon(const QString& iconUrl);
    void taskFinished();
    void deleteUnusedIcons(
        const std::vector<PlatformLinkModel>& previous, const std::vector<PlatformLinkModel>& current);

    quint64 m_tasks = 0;
    std::vector<PlatformLinkModel> m_links;
    std::vector<PlatformLinkModel> m_previousLinks;
    // Icon URL -> the local file chosen for it.
    QHash<QString, QString> m_iconFiles;
};
