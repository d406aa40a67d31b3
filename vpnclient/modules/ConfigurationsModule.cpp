/*
 * Exposes the stored configurations and the selected one to the interface as maps, and runs update
 * requests. The constructor turns the store's change signals into selectedChanged and
 * configurationsChanged. Login runs a scheduled update, and its first finish, success or failure,
 * arms a timer that repeats it every updateInterval. Logout cancels the scheduled updates still
 * under way and drops the timer. A manual refresh uses the same request, reports success and
 * failure separately and never arms the timer.
 */
#include "modules/ConfigurationsModule.h"

#include "core/SettingsManager.h"
#include "requests/UpdateRequest.h"

#include <QTimer>
#include <QVariantList>

namespace {
// Each map always has exactly this many tag slots, tag_0 to tag_4.
constexpr int presentedTags = 5;
}

ConfigurationsModule::ConfigurationsModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::settingsModelChanged, this, &ConfigurationsModule::selectedChanged);
    connect(m_settingsManager, &SettingsManager::availableConfigurationsListModelChanged, this,
        &ConfigurationsModule::configurationsChanged);
}

QVariantMap ConfigurationsModule::serializeConfiguration(const ConfigurationModel& configuration)
{
    const std::vector<ConfigurationTagModel>& tags = configuration.getTags();
    // is_paid is always false. tags_count is the full number of tags, even past five.
    QVariantMap map {
        { QStringLiteral("uid"), configuration.getUid() },
        { QStringLiteral("name"), configuration.getName() },
        { QStringLiteral("country"), configuration.getCountry() },
        { QStringLiteral("is_paid"), false },
        { QStringLiteral("tags_count"), static_cast<int>(tags.size()) },
    };
    // For example, with two tags, tag_0 and tag_1 are filled and tag_2 to tag_4 have an empty name
    // and colour. With seven tags, the last two are only counted.
    for (int i = 0; i < presentedTags; ++i) {
        const bool present = static_cast<size_t>(i) < tags.size();
        map.insert(QStringLiteral("tag_%1").arg(i),
            QVariantMap {
                { QStringLiteral("name"), present ? tags[static_cast<size_t>(i)].getName() : QString() },
                { QStringLiteral("color"), present ? tags[static_cast<size_t>(i)].getColor() : QString() },
            });
    }
    return map;
}

QVariant ConfigurationsModule::getConfigurations() const
{
    QVariantList list;
    // No stored list gives an empty list.
    if (const std::optional<AvailableConfigurationsListModel> available
        = m_settingsManager->fetchAvailableConfigurationsListModel()) {
        for (const ConfigurationModel& configuration : available->getConfigurations()) {
            list.append(serializeConfiguration(configuration));
        }
    }
    return list;
}

QVariant ConfigurationsModule::getSelected() const
{
    const std::optional<AvailableConfigurationsListModel> available
        = m_settingsManager->fetchAvailableConfigurationsListModel();
    if (!available) {
        return QVariant();
    }
    std::optional<ConfigurationModel> configuration;
    // The settings' selected uid is used when it is still in the list. Otherwise the first
    // configuration is chosen, and an empty list gives a null QVariant.
    if (const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
        settings && settings->getSelectedConfiguration()) {
        configuration = available->find(*settings->getSelectedConfiguration());
    }
    if (!configuration) {
        configuration = available->first();
    }
    return configuration ? QVariant(serializeConfiguration(*configuration)) : QVariant();
}

void ConfigurationsModule::doSelect(const QString& configurationUid)
{
    const std::optional<SettingsModel> stored = m_settingsManager->fetchSettingsModel();
    // Without a record the kill switch stays off, as the settings module reports it.
    m_settingsManager->storeSettingsModel(stored
            ? SettingsModel::create(configurationUid, stored->getConnectedConfiguration(), stored->getVpnKillSwitch(),
                stored->getLoggedInDate(), stored->getAllowLocalNetwork())
            : SettingsModel::create(configurationUid, std::nullopt, false, std::nullopt));
}

UpdateRequest* ConfigurationsModule::createRequest()
{
    // Forwards the four upgrade signals and deletes the request on either outcome. Callers add
    // their own outcome handlers and then call execute.
    auto* request = new UpdateRequest(m_networkManager, m_settingsManager, this);
    connect(request, &UpdateRequest::automaticUpdateAvailable, this, &ConfigurationsModule::automaticUpdateAvailable);
    connect(request, &UpdateRequest::manualUpdateAvailable, this, &ConfigurationsModule::manualUpdateAvailable);
    connect(request, &UpdateRequest::forceAutomaticUpgrade, this, &ConfigurationsModule::forceAutomaticUpgrade);
    connect(request, &UpdateRequest::forceManualUpgrade, this, &ConfigurationsModule::forceManualUpgrade);
    connect(request, &BaseRequest::completed, request, &QObject::deleteLater);
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    return request;
}

void ConfigurationsModule::doRefreshConfigurations()
{
    UpdateRequest* request = createRequest();
    // Reports success and failure to the interface but never arms the timer.
    connect(request, &BaseRequest::completed, this, &ConfigurationsModule::onRefreshingConfigurationsSucceed);
    connect(request, &BaseRequest::failed, this, &ConfigurationsModule::onRefreshingConfigurationsFailed);
    request->execute();
}

void ConfigurationsModule::scheduledUpdate()
{
    UpdateRequest* request = createRequest();
    // The name marks scheduled requests so that logout cancels them and leaves manual refreshes
    // alone.
    request->setObjectName(QStringLiteral("scheduledUpdate"));
    connect(request, &BaseRequest::completed, this, &ConfigurationsModule::onUpdateFinished);
    // Both outcomes lead to onUpdateFinished, so a failed first update still starts the periodic
    // one.
    connect(request, &BaseRequest::failed, this, &ConfigurationsModule::onUpdateFinished);
    request->execute();
}

void ConfigurationsModule::onUpdateFinished()
{
    // The timer is created once and repeats on its own. Every finish still emits selectedChanged,
    // since a new list can change the fallback choice.
    if (!m_updateTimer) {
        m_updateTimer = new QTimer(this);
        m_updateTimer->setObjectName(QStringLiteral("configurationsUpdateTimer"));
        m_updateTimer->setInterval(updateInterval);
        connect(m_updateTimer, &QTimer::timeout, this, &ConfigurationsModule::scheduledUpdate);
        m_updateTimer->start();
    }
    emit selectedChanged();
}

void ConfigurationsModule::onUserLoggedIn()
{
    // Each login runs an update at once, without waiting for the timer.
    scheduledUpdate();
}

void ConfigurationsModule::onUserLoggedOut()
{
    // A scheduled update still under way would arm the timer again after the logout.
    for (UpdateRequest* request :
        findChildren<UpdateRequest*>(QStringLiteral("scheduledUpdate"), Qt::FindDirectChildrenOnly)) {
        request->cancel();
    }
    // The timer is nulled, so the first finished update after the next login arms a new one.
    dropTimer(m_updateTimer);
}
