/*
 * Stores the client's state in QSettings, or in SettingsManagerQA while its enabled flag is set;
 * every typed getter and setter funnels into getVariant or setVariant, which pick the backend.
 * Each record has a Cache holding a loaded flag and a value, which ModelPersistence fills on the
 * first fetch and overwrites on each store, after which the record's signal is emitted. The
 * available configurations are derived from the account and configuration caches and rebuilt
 * lazily after either changes. Fetching settings or the prompt state first converts any plain keys
 * of older files into an encrypted record.
 */
#include "core/SettingsManager.h"

#include "core/ModelPersistence.h"
#include "core/SettingsManagerQA.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Names of the encrypted entries; a fetch reads only its own name, so renaming one makes an
// existing record read as absent.
const QString SettingsManager::_providerModelKey = QStringLiteral("encrypted_provider");
const QString SettingsManager::_accountModelKey = QStringLiteral("encrypted_account");
const QString SettingsManager::_bannerModelKey = QStringLiteral("encrypted_banner");
const QString SettingsManager::_vpnStatisticsModelKey = QStringLiteral("encrypted_vpn_statistics");
const QString SettingsManager::_reviewStateModelKey = QStringLiteral("encrypted_review_state");
const QString SettingsManager::_settingsModelKey = QStringLiteral("encrypted_settings");
const QString SettingsManager::_vpnRatingsListModelKey = QStringLiteral("encrypted_vpn_ratings");
const QString SettingsManager::_platformLinksListModelKey = QStringLiteral("encrypted_platform_links");
const QString SettingsManager::_configurationListModelKey = QStringLiteral("encrypted_configurations");
const QString SettingsManager::_notificationListModelKey = QStringLiteral("encrypted_notifications");

// A record decrypts only with the text it was written under; changing one makes readDocument fail,
// so the stored record then reads as absent.
const QString SettingsManager::_providerModelCryptoHint = QStringLiteral("FjciszbhIclht:gkfhz:2o33m46o4o0b44s1v644");
const QString SettingsManager::_accountModelCryptoHint = QStringLiteral("KouyiwhLjkrd:wsxnb:3p59o78t4v3h02o0a228");
const QString SettingsManager::_bannerModelCryptoHint = QStringLiteral("PdktkuGmjsh:mgfol:3n54h75g8s0a86i3l334");
const QString SettingsManager::_vpnStatisticsModelCryptoHint
    = QStringLiteral("TCXIklzgmidljGukiz:sewgy:2l84p44e9m2o51l3h326");
const QString SettingsManager::_reviewStateModelCryptoHint
    = QStringLiteral("TggjmmUqfbhFphwf:vepkc:6z96t55z7p9p10s3f145");
const QString SettingsManager::_settingsModelCryptoHint = QStringLiteral("TcslvszuQkspm:jhhvv:6p32q24y4s0h30q0l538");
// The doubled "List" belongs to the constant.
const QString SettingsManager::_vpnRatingsListModelCryptoHint
    = QStringLiteral("AZSJdsypieDczqYizkDerqh:zyjtr:9h47b28t1w0j92k2g579");
const QString SettingsManager::_platformLinksListModelCryptoHint
    = QStringLiteral("LpmrjelyOfqziJebuIiijf:xdgtv:4s63h80o5t3l96i5b167");
const QString SettingsManager::_configurationListModelCryptoHint
    = QStringLiteral("PiisumjelxcmhfHoyzSuumn:isonb:0j12r48j9d9o95m1k730");
const QString SettingsManager::_notificationListModelCryptoHint
    = QStringLiteral("KhehdndccrbiBaqrEtviv:sawke:6x18o56d9g4b52t9f831");

// The part before the slash is a QSettings group, so removeKeys on one of these full names removes
// only that entry.
const QString SettingsManager::_legacyConfigurationKey = QStringLiteral("settings/configuration");
const QString SettingsManager::_legacyConnectedConfigurationKey = QStringLiteral("settings/connected_configuration");
const QString SettingsManager::_legacyVpnKillSwitchKey = QStringLiteral("settings/vpn_kill_switch");
const QString SettingsManager::_legacyLoggedInDateKey = QStringLiteral("settings/logged_in_date");
const QString SettingsManager::_legacyReviewStateKey = QStringLiteral("review/state");
const QString SettingsManager::_legacyReviewNextNotificationKey = QStringLiteral("review/nextNotification");

SettingsManager::SettingsManager(QObject* parent)
    : QObject(parent)
    , m_settings(
          QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lumenharbor"), QStringLiteral("Lumenharbor"))
{
    // Runs before this instance writes any record, so the file's permissions are narrowed before a
    // record is written through it.
    restrictFileAccess();
}

SettingsManager::~SettingsManager() = default;

void SettingsManager::restrictFileAccess()
{
    // The file holds account credentials. Their encryption key is derived from constants of the
    // program, so the file itself must stay private to the user. Qt rewrites the file through a
    // temporary copy that keeps the permissions of the existing file, so creating it private once
    // keeps it private.
    if (SettingsManagerQA::enabled) {
        // In QA mode values go to SettingsManagerQA, so the file is neither created nor changed.
        return;
    }
    const QString path = m_settings.fileName();
    // The folder may not exist on a first run, and creating the file below would then fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An existing file is only reopened for its permissions; a missing one is created empty so it
    // is private before QSettings first writes it. If it can be neither found nor created, nothing
    // is changed.
    if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.close();
    // Owner read and write only, which is mode 0600 on Unix-like systems.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SettingsManager::hasKey(const QString& key) const
{
    // The backend is chosen on every call, so switching SettingsManagerQA::enabled takes effect at
    // once, while records already in the caches stay as they were.
    return SettingsManagerQA::enabled ? SettingsManagerQA::hasKey(key) : m_settings.contains(key);
}

QVariant SettingsManager::getVariant(const QString& key) const
{
    return SettingsManagerQA::enabled ? SettingsManagerQA::value(key) : m_settings.value(key);
}

QString SettingsManager::getString(const QString& key) const
{
    return getVariant(key).toString();
}

QByteArray SettingsManager::getByteArray(const QString& key) const
{
    return getVariant(key).toByteArray();
}

// Values read back from a text-based file arrive as strings; QVariant turns "true" into true and
// "false", "0" or an empty string into false.
bool SettingsManager::getBool(const QString& key) const
{
    return getVariant(key).toBool();
}

int SettingsManager::getInt(const QString& key) const
{
    // A missing key or text that is not a number, such as "abc", gives 0.
    return getVariant(key).toInt();
}

QDateTime SettingsManager::getDateTime(const QString& key) const
{
    // Missing or unparseable text yields an invalid QDateTime, which the migrations test with
    // isValid.
    return QDateTime::fromString(getString(key), Qt::ISODateWithMs);
}

void SettingsManager::setVariant(const QString& key, const QVariant& value)
{
    if (SettingsManagerQA::enabled) {
        SettingsManagerQA::setVariant(key, value);
    } else {
        m_settings.setValue(key, value);
    }
}

void SettingsManager::setString(const QString& key, const QString& value)
{
    setVariant(key, value);
}

void SettingsManager::setByteArray(const QString& key, const QByteArray& value)
{
    setVariant(key, value);
}

void SettingsManager::setBool(const QString& key, bool value)
{
    setVariant(key, value);
}

void SettingsManager::setInt(const QString& key, int value)
{
    setVariant(key, value);
}

void SettingsManager::setDateTime(const QString& key, const QDateTime& value)
{
    // An invalid QDateTime becomes an empty string, which getDateTime reads back as invalid.
    setVariant(key, value.toString(Qt::ISODateWithMs));
}

void SettingsManager::removeKeys(const QString& prefix)
{
    if (SettingsManagerQA::enabled) {
        SettingsManagerQA::removeKeys(prefix);
    } else {
        m_settings.remove(prefix);
    }
}

void SettingsManager::sync()
{
    if (!SettingsManagerQA::enabled) {
        // In QA mode there is no file to flush.
        m_settings.sync();
    }
}

QString SettingsManager::fileName() const
{
    return m_settings.fileName();
}

std::optional<ProviderModel> SettingsManager::fetchProviderModel()
{
    // The cache's flag and value are passed by reference, so ModelPersistence updates this
    // object's cache in place.
    return ModelPersistence::fetchModel(
        *this, m_provider.loaded, _providerModelKey, _providerModelCryptoHint, m_provider.record);
}

void SettingsManager::storeProviderModel(const std::optional<ProviderModel>& model)
{
    ModelPersistence::storeModel(
        *this, _providerModelKey, _providerModelCryptoHint, m_provider.loaded, m_provider.record, model);
    // Emitted after the cache is updated, so a slot that fetches sees the new value or, when
    // encryption failed, reads the store again.
    emit providerModelChanged();
}

std::optional<AccountModel> SettingsManager::fetchAccountModel()
{
    return ModelPersistence::fetchModel(
        *this, m_account.loaded, _accountModelKey, _accountModelCryptoHint, m_account.record);
}

void SettingsManager::storeAccountModel(const std::optional<AccountModel>& model)
{
    ModelPersistence::storeModel(
        *this, _accountModelKey, _accountModelCryptoHint, m_account.loaded, m_account.record, model);
    // Invalidated before the signals, so a slot on either signal that fetches the available
    // configurations gets a list rebuilt from the new account.
    invalidateAvailableConfigurations();
    emit accountModelChanged();
    emit availableConfigurationsListModelChanged();
}

std::optional<SettingsModel> SettingsManager::fetchSettingsModel()
{
    // Runs before the fetch: storeSettingsModel fills the cache, so the fetch returns the
    // converted record without decrypting, and this fetch emits settingsModelChanged. Legacy keys
    // replace any encrypted settings record already stored.
    migrateLegacySettings();
    return ModelPersistence::fetchModel(
        *this, m_settingsModel.loaded, _settingsModelKey, _settingsModelCryptoHint, m_settingsModel.record);
}

void SettingsManager::storeSettingsModel(const std::optional<SettingsModel>& model)
{
    ModelPersistence::storeModel(
        *this, _settingsModelKey, _settingsModelCryptoHint, m_settingsModel.loaded, m_settingsModel.record, model);
    emit settingsModelChanged();
}

std::optional<std::vector<ConfigurationModel>> SettingsManager::fetchConfigurationListModel()
{
    // Storing an empty list removes the key, so this never yields an empty vector: it yields
    // absent instead.
    return ModelPersistence::fetchModel(*this, m_configurations.loaded, _configurationListModelKey,
        _configurationListModelCryptoHint, m_configurations.record);
}

void SettingsManager::storeConfigurationListModel(const std::optional<std::vector<ConfigurationModel>>& model)
{
    ModelPersistence::storeModel(*this, _configurationListModelKey, _configurationListModelCryptoHint,
        m_configurations.loaded, m_configurations.record, model);
    // Same order as in storeAccountModel, since the available configurations depend on this list
    // too.
    invalidateAvailableConfigurations();
    emit configurationListModelChanged();
    emit availableConfigurationsListModelChanged();
}

std::optional<std::vector<NotificationModel>> SettingsManager::fetchNotificationListModel()
{
    return ModelPersistence::fetchModel(*this, m_notifications.loaded, _notificationListModelKey,
        _notificationListModelCryptoHint, m_notifications.record);
}

void SettingsManager::storeNotificationListModel(const std::optional<std::vector<NotificationModel>>& model)
{
    ModelPersistence::storeModel(*this, _notificationListModelKey, _notificationListModelCryptoHint,
        m_notifications.loaded, m_notifications.record, model);
    emit notificationListModelChanged();
}

std::optional<BannerModel> SettingsManager::fetchBannerModel()
{
    return ModelPersistence::fetchModel(
        *this, m_banner.loaded, _bannerModelKey, _bannerModelCryptoHint, m_banner.record);
}

void SettingsManager::storeBannerModel(const std::optional<BannerModel>& model)
{
    ModelPersistence::storeModel(
        *this, _bannerModelKey, _bannerModelCryptoHint, m_banner.loaded, m_banner.record, model);
    emit bannerModelChanged();
}

std::optional<PlatformLinksListModel> SettingsManager::fetchPlatformLinksListModel()
{
    return ModelPersistence::fetchModel(*this, m_platformLinks.loaded, _platformLinksListModelKey,
        _platformLinksListModelCryptoHint, m_platformLinks.record);
}

void SettingsManager::storePlatformLinksListModel(const std::optional<PlatformLinksListModel>& model)
{
    ModelPersistence::storeModel(*this, _platformLinksListModelKey, _platformLinksListModelCryptoHint,
        m_platformLinks.loaded, m_platformLinks.record, model);
    emit platformLinksListModelChanged();
}

std::optional<VPNRatingsListModel> SettingsManager::fetchVPNRatingsListModel()
{
    // VPNRatingsListModel is not a std::vector, so its array document goes through the general
    // fromJson, which hands the array to deserialize.
    return ModelPersistence::fetchModel(
        *this, m_vpnRatings.loaded, _vpnRatingsListModelKey, _vpnRatingsListModelCryptoHint, m_vpnRatings.record);
}

void SettingsManager::storeVPNRatingsListModel(const std::optional<VPNRatingsListModel>& model)
{
    ModelPersistence::storeModel(*this, _vpnRatingsListModelKey, _vpnRatingsListModelCryptoHint, m_vpnRatings.loaded,
        m_vpnRatings.record, model);
    emit vpnRatingsListModelChanged();
}

std::optional<ReviewStateModel> SettingsManager::fetchReviewStateModel()
{
    // Same pattern as fetchSettingsModel: converting stores through storeReviewStateModel first,
    // so the fetch below answers from the cache.
    migrateLegacyReviewState();
    return ModelPersistence::fetchModel(
        *this, m_reviewState.loaded, _reviewStateModelKey, _reviewStateModelCryptoHint, m_reviewState.record);
}

void SettingsManager::storeReviewStateModel(const std::optional<ReviewStateModel>& model)
{
    ModelPersistence::storeModel(
        *this, _reviewStateModelKey, _reviewStateModelCryptoHint, m_reviewState.loaded, m_reviewState.record, model);
    emit reviewStateModelChanged();
}

std::optional<VPNStatisticsModel> SettingsManager::fetchVPNStatisticsModel()
{
    return ModelPersistence::fetchModel(
        *this, m_vpnStatistics.loaded, _vpnStatisticsModelKey, _vpnStatisticsModelCryptoHint, m_vpnStatistics.record);
}

void SettingsManager::storeVPNStatisticsModel(const std::optional<VPNStatisticsModel>& model)
{
    ModelPersistence::storeModel(*this, _vpnStatisticsModelKey, _vpnStatisticsModelCryptoHint, m_vpnStatistics.loaded,
        m_vpnStatistics.record, model);
    emit vpnStatisticsModelChanged();
}

std::optional<AvailableConfigurationsListModel> SettingsManager::fetchAvailableConfigurationsListModel()
{
    // The result, absent or not, is kept until invalidateAvailableConfigurations clears the flag;
    // the two fetches use their own caches, so a rebuild usually decrypts nothing.
    if (!m_availableConfigurations.loaded) {
        m_availableConfigurations.loaded = true;
        const auto configurations = fetchConfigurationListModel();
        const auto account = fetchAccountModel();
        // The client offers OpenVPN entries only.
        m_availableConfigurations.record
            = AvailableConfigurationsListModel::create(account, configurations, true, false);
    }
    return m_availableConfigurations.record;
}

void SettingsManager::invalidateAvailableConfigurations()
{
    m_availableConfigurations.loaded = false;
    // Resetting the value as well drops the old list at once, not only at the next rebuild.
    m_availableConfigurations.record.reset();
}

QString SettingsManager::legacyString(const QString& key) const
{
    // Only some of the legacy keys may exist; in QA mode reading a missing one would throw.
    return hasKey(key) ? getString(key) : QString();
}

QDateTime SettingsManager::legacyDateTime(const QString& key) const
{
    // An absent key gives an invalid QDateTime without reading the backend.
    return hasKey(key) ? getDateTime(key) : QDateTime();
}

void SettingsManager::migrateLegacySettings()
{
    // Once converted the keys are gone, so later fetches stop here after four hasKey calls.
    if (!hasKey(_legacyConfigurationKey) && !hasKey(_legacyConnectedConfigurationKey)
        && !hasKey(_legacyVpnKillSwitchKey) && !hasKey(_legacyLoggedInDateKey)) {
        return;
    }
    const QString selected = legacyString(_legacyConfigurationKey);
    const QString connected = legacyString(_legacyConnectedConfigurationKey);
    // A missing kill switch key means off.
    const bool killSwitch = hasKey(_legacyVpnKillSwitchKey) && getBool(_legacyVpnKillSwitchKey);
    const QDateTime loggedIn = legacyDateTime(_legacyLoggedInDateKey);
    // The plain keys are removed before the store below, so the conversion runs once: if
    // encryption then fails, the plain values are not kept.
    removeKeys(_legacyConfigurationKey);
    removeKeys(_legacyConnectedConfigurationKey);
    removeKeys(_legacyVpnKillSwitchKey);
    removeKeys(_legacyLoggedInDateKey);
    // A missing or unreadable date means the sign-in time is unknown, not a time in 2106 (what
    // the seconds of an invalid date would give).
    std::optional<TimePoint> loggedInDate;
    if (loggedIn.isValid()) {
        // Whole seconds since the epoch; milliseconds are dropped.
        loggedInDate = timePointFromSeconds(loggedIn.toSecsSinceEpoch());
    }
    // Missing legacy values become empty text, false or no date; for example, only the kill switch
    // key set to true yields empty selected and connected configurations with the switch on.
    storeSettingsModel(SettingsModel::create(selected, connected, killSwitch, loggedInDate));
}

void SettingsManager::migrateLegacyReviewState()
{
    // Either key alone is enough to trigger the conversion.
    if (!hasKey(_legacyReviewStateKey) && !hasKey(_legacyReviewNextNotificationKey)) {
        return;
    }
    const QString state = legacyString(_legacyReviewStateKey);
    const QDateTime next = legacyDateTime(_legacyReviewNextNotificationKey);
    removeKeys(_legacyReviewStateKey);
    removeKeys(_legacyReviewNextNotificationKey);
    std::optional<TimePoint> nextNotification;
    if (next.isValid()) {
        nextNotification = timePointFromSeconds(next.toSecsSinceEpoch());
    }
    // State names are compared ignoring case, so "DONE" and "done" both select the finished state;
    // any other text, including the empty text when only the date key exists, becomes waiting for
    // the first notification with that date.
    if (state.compare(QLatin1String("waitForSecondNotification"), Qt::CaseInsensitive) == 0) {
        storeReviewStateModel(
            ReviewStateModel::create(*ReviewStateModelWaitForSecondNotification::create(nextNotification)));
    } else if (state.compare(QLatin1String("done"), Qt::CaseInsensitive) == 0) {
        storeReviewStateModel(ReviewStateModel::create(*ReviewStateModelDone::create()));
    } else {
        storeReviewStateModel(
            ReviewStateModel::create(*ReviewStateModelWaitForFirstNotification::create(nextNotification)));
    }
}
