/*
 * Presents the stored list of links to the service's other-platform clients as maps for QML, and
 * asks the service for a fresh list at each login. Both properties read the settings manager on
 * every access. platformLinksChanged is re-emitted from the settings manager's list signal, so a
 * newly stored list reaches QML at once.
 */
#include "modules/PlatformLinksModule.h"

#include "core/SettingsManager.h"
#include "requests/PlatformLinksRequest.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

PlatformLinksModule::PlatformLinksModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::platformLinksListModelChanged, this,
        &PlatformLinksModule::platformLinksChanged);
}

bool PlatformLinksModule::getShowPlatformLinks() const
{
    const std::optional<PlatformLinksListModel> list = m_settingsManager->fetchPlatformLinksListModel();
    // An empty stored list hides the bar, just as a missing list does.
    return list && !list->getLinks().empty();
}

QVariant PlatformLinksModule::getPlatformLinks() const
{
    QVariantList links;
    const std::optional<PlatformLinksListModel> list = m_settingsManager->fetchPlatformLinksListModel();
    if (!list) {
        // A missing list gives an empty list, not an invalid QVariant.
        return links;
    }
    for (const PlatformLinkModel& link : list->getLinks()) {
        QVariantMap map {
            { QStringLiteral("name"), link.getName() },
            { QStringLiteral("click_url"), link.getClickUrl() },
        };
        // A missing or empty icon path leaves the "icon_file" key out entirely, so QML has to test
        // for it.
        if (const std::optional<QString>& file = link.getIconFile(); file && !file->isEmpty()) {
            // ":/..." is an image inside the program's resources, which QML names without the colon.
            map.insert(QStringLiteral("icon_file"),
                file->startsWith(QLatin1Char(':')) ? file->mid(1) : QUrl::fromLocalFile(*file).toString());
        }
        links.append(map);
    }
    return links;
}

void PlatformLinksModule::onUserLoggedIn()
{
    // Shows the list stored before this login straight away, without waiting for the request.
    emit platformLinksChanged();
    auto* request = new PlatformLinksRequest(m_networkManager, m_settingsManager, this);
    // A finished request is announced only by the stored list; a failed one keeps the old list.
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    // Any change of the stored list deletes the request, whatever caused that change.
    connect(m_settingsManager, &SettingsManager::platformLinksListModelChanged, request, &QObject::deleteLater);
    request->execute();
}
