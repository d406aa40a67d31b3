#include "requests/PlatformLinksRequest.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "network/DownloadRequest.h"
#include "requests/PlatformLinksResponse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The file suffix taken from an icon URL: kept short and plain, so a server cannot choose odd names.
QString iconSuffix(const QUrl& url)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+(\\.[A-Za-z0-9]+)*$"));
    const QString suffix = QFileInfo(url.path()).completeSuffix();
    if (suffix.size() > 16 || !plain.match(suffix).hasMatch()) {
        return QStringLiteral("icon");
    }
    return suffix;
}

} // namespace

PlatformLinksRequest::PlatformLinksRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::platformApi(), QStringLiteral("/platformsbar")),
        QStringLiteral("Platforms"), parent)
{
}

QString PlatformLinksRequest::iconDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void PlatformLinksRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto stored = m_settings->fetchPlatformLinksListModel();
    m_previousLinks = stored ? stored->getLinks() : std::vector<PlatformLinkModel>();
    m_links = PlatformLinksResponse::parse(map).value_or(std::vector<PlatformLinkModel>());
    m_iconFiles.clear();

    // The handling itself counts as a task, so the list cannot be stored before every download
    // has been started.
    ++m_tasks;
    for (const PlatformLinkModel& link : m_links) {
        if (!link.getIconUrl() || m_iconFiles.contains(*link.getIconUrl())) {
            continue;
        }
        const QString& iconUrl = *link.getIconUrl();
        const auto reusable = std::find_if(m_previousLinks.cbegin(), m_previousLinks.cend(),
            [&](const auto& old) { return old.getIconUrl() == iconUrl && old.getIconFile(); });
        if (reusable != m_previousLinks.cend()) {
            m_iconFiles.insert(iconUrl, *reusable->getIconFile());
        } else {
            downloadIcon(iconUrl);
        }
    }
    taskFinished();
}

void PlatformLinksRequest::downloadIcon(const QString& iconUrl)
{
    // Parsed like every other URL of the client (tolerantly), then held to HTTPS.
    const QUrl url(iconUrl);
    // Icons come over verified HTTPS only: no plain HTTP, and no file: or qrc: URLs that would copy
    // local files around.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return;
    }
    QDir directory(iconDirectory());
    if (!directory.mkpath(QStringLiteral("."))) {
        return;
    }
    const QString path
        = QStringLiteral("%1/%2.%3").arg(directory.absolutePath(), QUuid::createUuid().toString(), iconSuffix(url));
    m_iconFiles.insert(iconUrl, path);
    ++m_tasks;
    auto* download = new DownloadRequest(m_manager, url, path, this);
    connect(download, &DownloadRequest::completed, this, &PlatformLinksRequest::onIconDownloaded);
    connect(download, &DownloadRequest::failed, this, &PlatformLinksRequest::onIconFailed);
    connect(download, &DownloadRequest::completed, download, &QObject::deleteLater);
    connect(download, &DownloadRequest::failed, download, &QObject::deleteLater);
}

void PlatformLinksRequest::onIconDownloaded(const QString& /*path*/)
{
    taskFinished();
}

void PlatformLinksRequest::onIconFailed(const QString& /*error*/)
{
    // The link keeps its icon URL; the missing file is dropped when the link is built.
    taskFinished();
}

void PlatformLinksRequest::taskFinished()
{
    if (m_tasks == 0 || --m_tasks > 0) {
        return;
    }
    std::vector<PlatformLinkModel> links;
    for (const PlatformLinkModel& link : m_links) {
        const std::optional<QString> iconFile = link.getIconUrl() && m_iconFiles.contains(*link.getIconUrl())
            ? std::optional<QString>(m_iconFiles.value(*link.getIconUrl()))
            : std::nullopt;
        if (const auto built
            = PlatformLinkModel::create(link.getName(), link.getIconUrl(), iconFile, link.getClickUrl())) {
            links.push_back(*built);
        }
    }
    m_settings->storePlatformLinksListModel(PlatformLinksListModel::create(currentTimePoint(), links));
    deleteUnusedIcons(m_previousLinks, links);
}

void PlatformLinksRequest::deleteUnusedIcons(
    const std::vector<PlatformLinkModel>& previous, const std::vector<PlatformLinkModel>& current)
{
    QSet<QString> used;
    for (const PlatformLinkModel& link : current) {
        if (link.getIconFile()) {
            used.insert(*link.getIconFile());
        }
    }
    // Only files in the icon directory are ours to delete, whatever the stored list says.
    const QString directory = QDir(iconDirectory()).canonicalPath();
    for (const PlatformLinkModel& link : previous) {
        if (!link.getIconFile() || used.contains(*link.getIconFile())) {
            continue;
        }
        const QFileInfo file(*link.getIconFile());
        if (!directory.isEmpty() && file.isFile() && file.canonicalPath() == directory) {
            QFile::remove(file.absoluteFilePath());
        }
    }
}
