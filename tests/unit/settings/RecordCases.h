/*
 * Describes each encrypted record that SettingsManager persists as a RecordCase, so that a
 * parameterised test can run one body over all of them. makeRecordCase binds a manager's typed
 * store and fetch member functions and a sample value into four type-erased callbacks.
 * recordCases() lists ten records, each with its key, its key text, whether it is a list, and the
 * signals its store emits, in order. Tests call storeSample or storeAbsent on a manager and check
 * the result with fetchesSample or fetchesNothing.
 */
#pragma once

#include "SampleRecords.h"
#include "core/SettingsManager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

// One persisted record type, seen through SettingsManager: its key, key text, a sample value and
// the signals its store emits, so that one test body can cover every record.
struct RecordCase {
    // Used as the test instance name and by operator<< in failure output.
    const char* name;
    QString key;
    QString keyText;
    bool isList; // stored as a JSON array of records
    // The signals a store emits, in emission order, as compared with a SignalRecorder.
    QStringList signalNames;
    // Stores the bound sample through the record's store function.
    std::function<void(SettingsManager&)> storeSample;
    // Stores nullopt, which is expected to remove the key.
    std::function<void(SettingsManager&)> storeAbsent;
    // True only when a fetch gives a value equal to the sample.
    std::function<bool(SettingsManager&)> fetchesSample;
    // True only when a fetch gives no value.
    std::function<bool(SettingsManager&)> fetchesNothing;
};

// GoogleTest prints a parameter with this operator, so failures name the record instead of dumping
// its bytes.
inline std::ostream& operator<<(std::ostream& out, const RecordCase& record)
{
    return out << record.name;
}

// T needs operator== for the fetch check; the lambdas capture by value, so each case carries its
// own copy of the sample and the member pointers after recordCases() returns.
template <typename T>
RecordCase makeRecordCase(const char* name, const QString& key, const QString& keyText, bool isList, T sample,
    void (SettingsManager::*store)(const std::optional<T>&), std::optional<T> (SettingsManager::*fetch)(),
    QStringList signalNames)
{
    return RecordCase {
        name,
        key,
        keyText,
        isList,
        signalNames,
        [=](SettingsManager& manager) { (manager.*store)(sample); },
        [=](SettingsManager& manager) { (manager.*store)(std::nullopt); },
        [=](SettingsManager& manager) {
            const std::optional<T> fetched = (manager.*fetch)();
            return fetched && *fetched == sample;
        },
        [=](SettingsManager& manager) { return !(manager.*fetch)().has_value(); },
    };
}

// The Account and Configurations records also emit availableConfigurationsListModelChanged,
// because storing either rebuilds the derived record.
inline std::vector<RecordCase> recordCases()
{
    using M = SettingsManager;
    return {
        makeRecordCase("Provider", M::_providerModelKey, M::_providerModelCryptoHint, false, SampleRecords::provider(),
            &M::storeProviderModel, &M::fetchProviderModel, { "providerModelChanged" }),
        makeRecordCase("Account", M::_accountModelKey, M::_accountModelCryptoHint, false,
            SampleRecords::onlineAccount(SampleRecords::activeSubscription()), &M::storeAccountModel,
            &M::fetchAccountModel, { "accountModelChanged", "availableConfigurationsListModelChanged" }),
        makeRecordCase("Settings", M::_settingsModelKey, M::_settingsModelCryptoHint, false, SampleRecords::settings(),
            &M::storeSettingsModel, &M::fetchSettingsModel, { "settingsModelChanged" }),
        makeRecordCase("Configurations", M::_configurationListModelKey, M::_configurationListModelCryptoHint, true,
            SampleRecords::configurations(), &M::storeConfigurationListModel, &M::fetchConfigurationListModel,
            { "configurationListModelChanged", "availableConfigurationsListModelChanged" }),
        makeRecordCase("Notifications", M::_notificationListModelKey, M::_notificationListModelCryptoHint, true,
            std::vector<NotificationModel> { SampleRecords::notification("n-1"), SampleRecords::notification("n-2") },
            &M::storeNotificationListModel, &M::fetchNotificationListModel, { "notificationListModelChanged" }),
        makeRecordCase("Banner", M::_bannerModelKey, M::_bannerModelCryptoHint, false, SampleRecords::banner(),
            &M::storeBannerModel, &M::fetchBannerModel, { "bannerModelChanged" }),
        makeRecordCase("PlatformLinks", M::_platformLinksListModelKey, M::_platformLinksListModelCryptoHint, false,
            SampleRecords::platformLinks(), &M::storePlatformLinksListModel, &M::fetchPlatformLinksListModel,
            { "platformLinksListModelChanged" }),
        makeRecordCase("Ratings", M::_vpnRatingsListModelKey, M::_vpnRatingsListModelCryptoHint, false,
            SampleRecords::ratings(), &M::storeVPNRatingsListModel, &M::fetchVPNRatingsListModel,
            { "vpnRatingsListModelChanged" }),
        makeRecordCase("ReviewState", M::_reviewStateModelKey, M::_reviewStateModelCryptoHint, false,
            SampleRecords::reviewState(), &M::storeReviewStateModel, &M::fetchReviewStateModel,
            { "reviewStateModelChanged" }),
        makeRecordCase("Statistics", M::_vpnStatisticsModelKey, M::_vpnStatisticsModelCryptoHint, false,
            SampleRecords::statistics(), &M::storeVPNStatisticsModel, &M::fetchVPNStatisticsModel,
            { "vpnStatisticsModelChanged" }),
    };
}
