#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

class ConfigurationModel;
class QTimer;
class UpdateRequest;

// The server list: refreshed at login, every six hours and on demand, and presented to QML as
// plain maps together with the selected entry.
class ConfigurationsModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(QVariant configurations READ getConfigurations NOTIFY configurationsChanged)
    Q_PROPERTY(QVariant selected READ getSelected NOTIFY selectedChanged)

public:
    static constexpr int updateInterval = 21600000;

    ConfigurationsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    QVariant getConfigurations() const;
    // The selected entry, else the first; invalid without entries.
    QVariant getSelected() const;

    // "uid", "name", "country", "is_paid", "tags_count" and always "tag_0" … "tag_4".
    static QVariantMap serializeConfiguration(const ConfigurationModel& configuration);

    Q_INVOKABLE void doSelect(const QString& configurationUid);
    // One refresh whose outcome is reported; it does not start the periodic refresh.
    Q_INVOKABLE void doRefreshConfigurations();

    void onUserLoggedIn() override;
    void onUserLoggedOut() override;

signals:
    void configurationsChanged();
    void selectedChanged();
    void automaticUpdateAvailable();
    void manualUpdateAvailable(const QString& url);
    void forceAutomaticUpgrade();
    void forceManualUpgrade(const QString& url);
    void onRefreshingConfigurationsSucceed();
    void onRefreshingConfigurationsFailed(const QString& error);

private:
    UpdateRequest* createRequest();
    void scheduledUpdate();
    void onUpdateFinished();

    QTimer* m_updateTimer = nullptr;
};
