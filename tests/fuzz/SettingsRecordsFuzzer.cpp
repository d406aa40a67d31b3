// libFuzzer target for the records read from the settings file, which any program of the user can
// write. The first byte chooses what the rest of the input is:
// - (byte & 0x7f) % 12 below 10: the stored value of one record (provider, account, settings, server
//   list, notifications, banner, platform links, ratings, review state, statistics). With the high
//   bit clear the rest is the record's JSON, encrypted as the store writes it, so that the input
//   reaches deserialize(); with it set the rest is stored as it stands (Base64, decryption).
// - 10 and 11: the plain keys of earlier versions that the settings and review records are
//   converted from, one value per line.
// Besides crashes it traps when a record that was read, once stored again, does not read back the
// same.
#include "FuzzSupport.h"

#include "core/SettingsManager.h"

#include <QList>

#include <functional>

namespace {

template <typename T>
void readStoreAndReadBack(SettingsManager& settings, std::optional<T> (SettingsManager::*fetch)(),
    void (SettingsManager::*store)(const std::optional<T>&))
{
    const std::optional<T> record = (settings.*fetch)();
    if (record) {
        (settings.*store)(record);
        Fuzz::requireReadsBack(settings, fetch);
    }
}

struct Record {
    QString key;
    QString keyText;
    std::function<void(SettingsManager&)> check;
};

const QList<Record>& records()
{
    using M = SettingsManager;
    static const QList<Record> table {
        { M::_providerModelKey, M::_providerModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchProviderModel, &M::storeProviderModel); } },
        { M::_accountModelKey, M::_accountModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchAccountModel, &M::storeAccountModel); } },
        { M::_settingsModelKey, M::_settingsModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchSettingsModel, &M::storeSettingsModel); } },
        { M::_configurationListModelKey, M::_configurationListModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchConfigurationListModel, &M::storeConfigurationListModel); } },
        { M::_notificationListModelKey, M::_notificationListModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchNotificationListModel, &M::storeNotificationListModel); } },
        { M::_bannerModelKey, M::_bannerModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchBannerModel, &M::storeBannerModel); } },
        { M::_platformLinksListModelKey, M::_platformLinksListModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchPlatformLinksListModel, &M::storePlatformLinksListModel); } },
        { M::_vpnRatingsListModelKey, M::_vpnRatingsListModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchVPNRatingsListModel, &M::storeVPNRatingsListModel); } },
        { M::_reviewStateModelKey, M::_reviewStateModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchReviewStateModel, &M::storeReviewStateModel); } },
        { M::_vpnStatisticsModelKey, M::_vpnStatisticsModelCryptoHint,
            [](M& s) { readStoreAndReadBack(s, &M::fetchVPNStatisticsModel, &M::storeVPNStatisticsModel); } },
    };
    return table;
}

// The plain keys of earlier versions, each set from one line of the text.
void storeLegacyKeys(const QStringList& keys, const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < keys.size() && i < lines.size(); ++i) {
        SettingsManagerQA::setString(keys.at(i), QString::fromUtf8(lines.at(i)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::setUpProcess();
    if (size == 0 || size > 256 * 1024) {
        return 0;
    }
    const int choice = (data[0] & 0x7f) % 12;
    const bool asStored = (data[0] & 0x80) != 0;
    const QByteArray text = Fuzz::bytes(data + 1, size - 1);
    SettingsManagerQA::clear();
    SettingsManager settings;
    using M = SettingsManager;
    if (choice == 10) {
        storeLegacyKeys({ M::_legacyConfigurationKey, M::_legacyConnectedConfigurationKey, M::_legacyVpnKillSwitchKey,
                            M::_legacyLoggedInDateKey },
            text);
        records().at(2).check(settings);
        return 0;
    }
    if (choice == 11) {
        storeLegacyKeys({ M::_legacyReviewStateKey, M::_legacyReviewNextNotificationKey }, text);
        records().at(8).check(settings);
        return 0;
    }
    const Record& record = records().at(choice);
    if (asStored) {
        SettingsManagerQA::setByteArray(record.key, text);
    } else {
        QByteArray blob;
        Fuzz::require(Crypto::encrypt(record.keyText, QString::fromUtf8(text), blob));
        SettingsManagerQA::setByteArray(record.key, blob.toBase64());
    }
    record.check(settings);
    return 0;
}
