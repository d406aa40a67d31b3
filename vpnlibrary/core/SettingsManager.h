#pragma once

#include "models/AccountModel.h"
#include "models/AvailableConfigurationsListModel.h"
#include "models/BannerModel.h"
#include "models/ConfigurationModel.h"
#include "models/NotificationModel.h"
#include "models/PlatformLinksListModel.h"
#include "models/ProviderModel.h"
#include "models/ReviewStateModel.h"
#include "models/SettingsModel.h"
#include "models/VPNRatingsListModel.h"
#include "models/VPNStatisticsModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The client's only access to persistent state: the per-user settings file (native format,
// organisation and application "Lumenharbor"), or SettingsManagerQA's table while that is enabled.
// Records are stored encrypted under fixed keys, read and decrypted at most once per process and
// then answered from memory; every store announces itself with the record's change signal.
class SettingsManager : public QObject {
    Q_OBJECT

public:
    static const QString _providerModelKey;
    static const QString _accountModelKey;
    static const QString _bannerModelKey;
    static const QString _vpnStatisticsModelKey;
    static const QString _reviewStateModelKey;
    static const QString _settingsModelKey;
    static const QString _vpnRatingsListModelKey;
    static const QString _platformLinksListModelKey;
    static const QString _configurationListModelKey;
    static const QString _notificationListModelKey;

    // Key texts of the encryption, one per record; other tools read the file with them.
    static const QString _providerModelCryptoHint;
    static const QString _accountModelCryptoHint;
    static const QString _bannerModelCryptoHint;
    static const QString _vpnStatisticsModelCryptoHint;
    static const QString _reviewStateModelCryptoHint;
    static const QString _settingsModelCryptoHint;
    static const QString _vpnRatingsListModelCryptoHint;
    static const QString _platformLinksListModelCryptoHint;
    static const QString _configurationListModelCryptoHint;
    static const QString _notificationListModelCryptoHint;

    // Plain keys of earlier versions, converted into records on the first fetch and removed.
    static const QString _legacyConfigurationKey;
    static const QString _legacyConnectedConfigurationKey;
    static const QString _legacyVpnKillSwitchKey;
    static const QString _legacyLoggedInDateKey;
    static const QString _legacyReviewStateKey;
    static const QString _legacyReviewNextNotificationKey;

    explicit SettingsManager(QObject* parent = nullptr);
    ~SettingsManager() override;

    // Typed access by key. An absent key reads as an invalid variant, an empty text, false, 0 or
    // an invalid date-time; in QA mode reading an unregistered key throws (see SettingsManagerQA).
    bool hasKey(const QString& key) const;
    QVariant getVariant(const QString& key) const;
    QString getString(const QString& key) const;
    QByteArray getByteArray(const QString& key) const;
    bool getBool(const QString& key) const;
    int getInt(const QString& key) const;
    // The stored ISO 8601 text with milliseconds, parsed.
    QDateTime getDateTime(const QString& key) const;

    void setVariant(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value);
    void setByteArray(const QString& key, const QByteArray& value);
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, int value);
    // Written as ISO 8601 text with milliseconds.
    void setDateTime(const QString& key, const QDateTime& value);

    // Removes the key and everything below it ("settings" removes "settings/configuration"). In QA
    // mode: every registered key that starts with the prefix.
    void removeKeys(const QString& prefix);

    // Writes pending changes to the file now instead of from the event loop or at destruction.
    void sync();
    // The settings file's path.
    QString fileName() const;

    // One fetch and one store per record. A fetch yields an absent record when nothing usable is
    // stored; a store of an absent record (or an empty list) removes the key. Each store emits
    // the record's change signal afterwards, whether or not anything changed.
    std::optional<ProviderModel> fetchProviderModel();
    void storeProviderModel(const std::optional<ProviderModel>& model);

    std::optional<AccountModel> fetchAccountModel();
    // Emits accountModelChanged, then availableConfigurationsListModelChanged.
    void storeAccountModel(const std::optional<AccountModel>& model);

    // Converts the plain settings keys of earlier versions first, when any is present.
    std::optional<SettingsModel> fetchSettingsModel();
    void storeSettingsModel(const std::optional<SettingsModel>& model);

    std::optional<std::vector<ConfigurationModel>> fetchConfigurationListModel();
    // Emits configurationListModelChanged, then availableConfigurationsListModelChanged.
    void storeConfigurationListModel(const std::optional<std::vector<ConfigurationModel>>& model);

    std::optional<std::vector<NotificationModel>> fetchNotificationListModel();
    void storeNotificationListModel(const std::optional<std::vector<NotificationModel>>& model);

    std::optional<BannerModel> fetchBannerModel();
    void storeBannerModel(const std::optional<BannerModel>& model);

    std::optional<PlatformLinksListModel> fetchPlatformLinksListModel();
    void storePlatformLinksListModel(const std::optional<PlatformLinksListModel>& model);

    std::optional<VPNRatingsListModel> fetchVPNRatingsListModel();
    void storeVPNRatingsListModel(const std::optional<VPNRatingsListModel>& model);

    // Converts the plain review keys of earlier versions first, when either is present.
    std::optional<ReviewStateModel> fetchReviewStateModel();
    void storeReviewStateModel(const std::optional<ReviewStateModel>& model);

    std::optional<VPNStatisticsModel> fetchVPNStatisticsModel();
    void storeVPNStatisticsModel(const std::optional<VPNStatisticsModel>& model);

    // The stored configurations that the stored account may use (OpenVPN entries only); rebuilt
    // after every store of the account or the configuration list.
    std::optional<AvailableConfigurationsListModel> fetchAvailableConfigurationsListModel();

signals:
    void providerModelChanged();
    void notificationListModelChanged();
    void vpnStatisticsModelChanged();
    void accountModelChanged();
    void bannerModelChanged();
    void reviewStateModelChanged();
    void settingsModelChanged();
    void configurationListModelChanged();
    void availableConfigurationsListModelChanged();
    void vpnRatingsListModelChanged();
    void platformLinksListModelChanged();

private:
    template <typename T> struct Cache {
        bool loaded = false;
        std::optional<T> record;
    };

    void restrictFileAccess();
    void migrateLegacySettings();
    void migrateLegacyReviewState();
    void invalidateAvailableConfigurations();
    QString legacyString(const QString& key) const;
    QDateTime legacyDateTime(const QString& key) const;

    QSettings m_settings;
    Cache<ProviderModel> m_provider;
    Cache<AccountModel> m_account;
    Cache<SettingsModel> m_settingsModel;
    Cache<std::vector<ConfigurationModel>> m_configurations;
    Cache<std::vector<NotificationModel>> m_notifications;
    Cache<BannerModel> m_banner;
    Cache<PlatformLinksListModel> m_platformLinks;
    Cache<VPNRatingsListModel> m_vpnRatings;
    Cache<ReviewStateModel> m_reviewState;
    Cache<VPNStatisticsModel> m_vpnStatistics;
    Cache<AvailableConfigurationsListModel> m_availableConfigurations;
};
