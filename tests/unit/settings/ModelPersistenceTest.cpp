/*
 * Checks, for every record type listed by recordCases(), how SettingsManager persists encrypted
 * model records: the stored value is padded standard Base64 of a Crypto blob holding compact JSON,
 * a new manager reads it back, and each manager decrypts a key at most once before serving it from
 * memory. The parameterised fixture gives each case its own TemporarySettings file, and the
 * helpers here call Crypto directly to inspect stored values or to build damaged ones. Damaged
 * values read as absent, are left in the file, and are replaced by the next store. The remaining
 * tests cover signal order, empty lists, list elements that fail to parse, the in-memory table
 * mode, and the available-configurations record derived from the account and the configurations.
 */
#include "RecordCases.h"
#include "SignalRecorder.h"

#include "ScopedSettingsManagerQA.h"
#include "TemporarySettings.h"
#include "core/Crypto.h"
#include "core/ModelPersistence.h"
#include "core/SettingsManagerQA.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Encrypts as a stored value would be; a failed encryption fails the test but still returns the
// Base64 of whatever the blob holds.
QByteArray encryptedBase64(const QString& keyText, const QByteArray& json)
{
    QByteArray blob;
    EXPECT_TRUE(Crypto::encrypt(keyText, QString::fromUtf8(json), blob));
    return blob.toBase64();
}

// Inverse of encryptedBase64, used to look at the JSON inside a value the manager wrote.
QByteArray decryptedJson(const QString& keyText, const QByteArray& base64)
{
    QString text;
    EXPECT_TRUE(Crypto::decrypt(keyText, QByteArray::fromBase64(base64), text));
    return text.toUtf8();
}

// The stored value as written into the file.
QByteArray storedValue(const QString& key)
{
    return TemporarySettings::read(key).toByteArray();
}

// Each test runs once per RecordCase; SetUp aborts the test if the temporary settings file could
// not be prepared.
class ModelPersistenceTest : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_files.isValid()); }

    // Stores the sample through a SettingsManager of its own and returns the stored text.
    QByteArray storeSampleInFile() const
    {
        // A manager of its own per call, so repeated calls each encrypt anew; sync puts the value
        // into the file before it is read back.
        SettingsManager writer;
        GetParam().storeSample(writer);
        writer.sync();
        return storedValue(GetParam().key);
    }

    TemporarySettings m_files;
};

} // namespace

TEST_P(ModelPersistenceTest, RecordWrittenByOneStoreIsReadByAFreshOne)
{
    const RecordCase& record = GetParam();
    {
        // The writer is scoped so that it is gone before the file and a new reader are inspected.
        SettingsManager writer;
        SignalRecorder signalsSeen(&writer);
        record.storeSample(writer);
        // The store emits exactly the record's signals, in that order.
        EXPECT_EQ(signalsSeen.take(), record.signalNames);
        EXPECT_TRUE(record.fetchesSample(writer)) << "the store's own cache";
    }
    const QByteArray stored = storedValue(record.key);
    ASSERT_FALSE(stored.isEmpty());
    // Only the standard Base64 alphabet with at most two '=' at the end, so no URL-safe characters
    // and no line breaks.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+={0,2}$").match(QString::fromLatin1(stored)).hasMatch());
    // Decoding and re-encoding gives back the same text only when it is canonical, padded standard
    // Base64.
    EXPECT_EQ(QByteArray::fromBase64(stored).toBase64(), stored) << "padded standard Base64";
    const QJsonDocument json = QJsonDocument::fromJson(decryptedJson(record.keyText, stored));
    // The ratings record is listed with isList false yet is stored as a JSON array, so it is added
    // here.
    EXPECT_EQ(json.isArray(), record.isList || record.key == SettingsManager::_vpnRatingsListModelKey);
    EXPECT_EQ(json.toJson(QJsonDocument::Compact), decryptedJson(record.keyText, stored)) << "compact JSON";

    SettingsManager reader;
    // The counter is global per key, so only the growth from this point is compared.
    const int before = ModelPersistence::decryptionCount(record.key);
    EXPECT_TRUE(record.fetchesSample(reader));
    EXPECT_TRUE(record.fetchesSample(reader));
    EXPECT_TRUE(record.fetchesSample(reader));
    // Three fetches cost one decryption: the first fills the manager's memory and the others are
    // served from it.
    EXPECT_EQ(ModelPersistence::decryptionCount(record.key), before + 1) << "decrypted once, then served from memory";
}

// Storing first puts the value in memory, so the later fetches may need no decryption at all, and
// never more than one.
TEST_P(ModelPersistenceTest, StoreBeforeFirstFetchStillDecryptsAtMostOnce)
{
    const RecordCase& record = GetParam();
    SettingsManager manager;
    const int before = ModelPersistence::decryptionCount(record.key);
    record.storeSample(manager);
    record.storeSample(manager);
    EXPECT_TRUE(record.fetchesSample(manager));
    EXPECT_TRUE(record.fetchesSample(manager));
    EXPECT_LE(ModelPersistence::decryptionCount(record.key), before + 1);
}

TEST_P(ModelPersistenceTest, TwoStoresGiveDifferentTextsThatReadTheSame)
{
    // Two stores of the same sample give different texts, yet each one decrypts to the sample.
    const QByteArray first = storeSampleInFile();
    const QByteArray second = storeSampleInFile();
    EXPECT_NE(first, second) << "fresh nonce per store";
    for (const QByteArray& stored : { first, second }) {
        // Each text is put back into the file before a new reader fetches it.
        TemporarySettings::write(GetParam().key, stored);
        SettingsManager reader;
        EXPECT_TRUE(GetParam().fetchesSample(reader));
    }
}

TEST_P(ModelPersistenceTest, StoringNothingRemovesTheKey)
{
    const RecordCase& record = GetParam();
    storeSampleInFile();
    ASSERT_TRUE(TemporarySettings::contains(record.key));
    {
        SettingsManager manager;
        SignalRecorder signalsSeen(&manager);
        // storeAbsent passes nullopt, which removes the key from the file but still emits the
        // record's signals.
        record.storeAbsent(manager);
        EXPECT_EQ(signalsSeen.take(), record.signalNames) << "signals even for a removal";
        EXPECT_TRUE(record.fetchesNothing(manager));
    }
    EXPECT_FALSE(TemporarySettings::contains(record.key));
    SettingsManager reader;
    EXPECT_TRUE(record.fetchesNothing(reader));
}

TEST_P(ModelPersistenceTest, UnreadableValuesReadAsAbsentAndAreOverwritten)
{
    const RecordCase& record = GetParam();
    const QByteArray good = storeSampleInFile();
    const QByteArray json = decryptedJson(record.keyText, good);
    // The decoded blob with the lowest bit of its middle byte inverted, to damage the ciphertext
    // without touching its length.
    QByteArray flipped = QByteArray::fromBase64(good);
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);

    // The blob is encrypted under a different provider ID, then the real setup is restored before
    // the other damaged values and all stores use the key again.
    Crypto::setup("00000000000000000000", ProviderModel::platform.toStdString());
    const QByteArray foreignProvider = encryptedBase64(record.keyText, json);
    Crypto::setup(ProviderModel::providerID.toStdString(), ProviderModel::platform.toStdString());
    // Any hint but the record's own: the banner record is given the account's hint and every other
    // record the banner's.
    const QString otherKeyText = record.key == SettingsManager::_bannerModelKey
        ? SettingsManager::_accountModelCryptoHint
        : SettingsManager::_bannerModelCryptoHint;
    struct Damage {
        const char* name;
        QByteArray stored;
    };
    // "cut below a nonce and tag" keeps 24 Base64 characters, that is 18 bytes; "JSON of the other
    // shape" gives list records an object and the others an array.
    const Damage damages[] = {
        { "not Base64", "%%% not base64 %%%" },
        { "truncated", good.left(good.size() / 2) },
        { "cut below a nonce and tag", good.left(24) },
        { "one bit flipped", flipped.toBase64() },
        { "another record's key text", encryptedBase64(otherKeyText, json) },
        { "another provider", foreignProvider },
        { "not JSON", encryptedBase64(record.keyText, "not json") },
        { "JSON of the other shape", encryptedBase64(record.keyText, record.isList ? "{\"a\":1}" : "[1]") },
        { "empty", QByteArray() },
    };
    // For every damaged value: a reader gets nothing and leaves the text as it was, then a writer
    // also gets nothing, stores the sample over it, and a new reader gets the sample.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TemporarySettings::write(record.key, damage.stored);
        {
            SettingsManager reader;
            EXPECT_TRUE(record.fetchesNothing(reader));
        }
        EXPECT_EQ(storedValue(record.key), damage.stored) << "left in place";
        {
            SettingsManager writer;
            EXPECT_TRUE(record.fetchesNothing(writer));
            record.storeSample(writer);
            EXPECT_TRUE(record.fetchesSample(writer));
        }
        EXPECT_NE(storedValue(record.key), damage.stored) << "overwritten by the next store";
        SettingsManager reader;
        EXPECT_TRUE(record.fetchesSample(reader));
    }
}

TEST_P(ModelPersistenceTest, TableModeStoresAndFetchesLikeTheFile)
{
    // For its scope, managers use the in-memory table, so the record must be found there and not
    // in the file.
    ScopedSettingsManagerQA qa;
    const RecordCase& record = GetParam();
    {
        SettingsManager writer;
        record.storeSample(writer);
    }
    EXPECT_TRUE(qa.has(record.key));
    EXPECT_FALSE(TemporarySettings::contains(record.key));
    SettingsManager reader;
    EXPECT_TRUE(record.fetchesSample(reader));
}

// Each test instance is named after RecordCase::name.
INSTANTIATE_TEST_SUITE_P(EveryRecord, ModelPersistenceTest, ::testing::ValuesIn(recordCases()),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(ModelPersistenceSignalsTest, DeclaredInTheirDocumentedOrder)
{
    SettingsManager manager;
    SignalRecorder recorder(&manager);
    // declared() lists the manager's signals in their declaration order, which must match this
    // list.
    EXPECT_EQ(recorder.declared(),
        QStringList({ "providerModelChanged", "notificationListModelChanged", "vpnStatisticsModelChanged",
            "accountModelChanged", "bannerModelChanged", "reviewStateModelChanged", "settingsModelChanged",
            "configurationListModelChanged", "availableConfigurationsListModelChanged", "vpnRatingsListModelChanged",
            "platformLinksListModelChanged" }));
}

// An empty list is treated like nullopt: the key is removed and fetching gives no value rather
// than an empty list.
TEST(ModelPersistenceListTest, EmptyListRemovesTheKeyAndReadsAsAbsent)
{
    TemporarySettings files;
    SettingsManager manager;
    manager.storeConfigurationListModel(SampleRecords::configurations());
    manager.storeNotificationListModel(std::vector<NotificationModel> { SampleRecords::notification() });
    ASSERT_TRUE(manager.hasKey(SettingsManager::_configurationListModelKey));
    manager.storeConfigurationListModel(std::vector<ConfigurationModel>());
    manager.storeNotificationListModel(std::vector<NotificationModel>());
    EXPECT_FALSE(manager.hasKey(SettingsManager::_configurationListModelKey));
    EXPECT_FALSE(manager.hasKey(SettingsManager::_notificationListModelKey));
    EXPECT_FALSE(manager.fetchConfigurationListModel().has_value()) << "absent, not an empty list";
    SettingsManager reader;
    EXPECT_FALSE(reader.fetchConfigurationListModel().has_value());
    EXPECT_FALSE(reader.fetchNotificationListModel().has_value());
}

TEST(ModelPersistenceListTest, UnreadableElementsAreSkipped)
{
    TemporarySettings files;
    const QString keyText = SettingsManager::_configurationListModelCryptoHint;
    const QJsonValue good = QJsonValue::fromVariant(SampleRecords::configurations()[0].serialize());
    // A map with only a uid, which is expected to fail to deserialise as a configuration.
    const QJsonValue bad = QJsonValue::fromVariant(QVariantMap { { "uid", "x" } });
    struct Case {
        const char* name;
        QJsonArray array;
        int expected; // -1: absent
    };
    // {bad, good, 5} keeps only the good entry, so 1; with no good entry left, or an empty array,
    // the record reads as absent.
    const Case cases[] = {
        { "one good, one bad", QJsonArray { bad, good, 5 }, 1 },
        { "only bad", QJsonArray { bad, "text" }, -1 },
        { "empty array", QJsonArray(), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporarySettings::write(SettingsManager::_configurationListModelKey,
            encryptedBase64(keyText, QJsonDocument(c.array).toJson(QJsonDocument::Compact)));
        SettingsManager reader;
        const auto list = reader.fetchConfigurationListModel();
        ASSERT_EQ(list.has_value(), c.expected >= 0);
        if (list) {
            ASSERT_EQ(static_cast<int>(list->size()), c.expected);
            EXPECT_EQ(list->front(), SampleRecords::configurations()[0]);
        }
    }
}

TEST(ModelPersistenceAvailableTest, DerivedFromAccountAndConfigurations)
{
    TemporarySettings files;
    SettingsManager manager;
    // The derived record needs both the account and the configuration list, so it is absent at
    // first and after the list alone.
    EXPECT_FALSE(manager.fetchAvailableConfigurationsListModel());

    manager.storeConfigurationListModel(SampleRecords::configurations());
    EXPECT_FALSE(manager.fetchAvailableConfigurationsListModel()) << "no account yet";

    SignalRecorder signalsSeen(&manager);
    manager.storeAccountModel(SampleRecords::onlineAccount());
    // Storing the account also rebuilds the derived record and signals it right after the
    // account's own signal.
    EXPECT_EQ(signalsSeen.take(), QStringList({ "accountModelChanged", "availableConfigurationsListModelChanged" }));
    auto available = manager.fetchAvailableConfigurationsListModel();
    ASSERT_TRUE(available);
    // For an online account without a subscription, one sample entry, de-1, is kept, with OpenVPN
    // allowed and IKEv2 not.
    ASSERT_EQ(available->getConfigurations().size(), 1u) << "member entries only, OpenVPN only";
    EXPECT_EQ(available->getConfigurations()[0].getUid(), "de-1");
    EXPECT_EQ(available->getAccount(), SampleRecords::onlineAccount());
    EXPECT_TRUE(available->getOpenVPNAllowed());
    EXPECT_FALSE(available->getIKEv2Allowed());

    // With an active subscription the same configurations give two entries.
    manager.storeAccountModel(SampleRecords::onlineAccount(SampleRecords::activeSubscription()));
    available = manager.fetchAvailableConfigurationsListModel();
    ASSERT_TRUE(available);
    ASSERT_EQ(available->getConfigurations().size(), 2u) << "rebuilt for the subscriber";

    manager.storeConfigurationListModel(std::vector<ConfigurationModel> {
        SampleRecords::openVPNConfiguration("fr-1", ConfigurationFlag::ShowSubscriber) });
    // take() returns everything since the last take: the account store's two signals and the
    // configuration store's two, in emission order.
    EXPECT_EQ(signalsSeen.take(),
        QStringList({ "accountModelChanged", "availableConfigurationsListModelChanged", "configurationListModelChanged",
            "availableConfigurationsListModelChanged" }));
    available = manager.fetchAvailableConfigurationsListModel();
    ASSERT_TRUE(available);
    EXPECT_TRUE(available->find("fr-1"));
    EXPECT_FALSE(available->find("de-1"));

    // Removing the account rebuilds the derived record as absent.
    manager.storeAccountModel(std::nullopt);
    EXPECT_FALSE(manager.hasKey(SettingsManager::_accountModelKey));
    EXPECT_FALSE(manager.fetchAvailableConfigurationsListModel()) << "rebuilt without an account";
}

TEST(ModelPersistenceAvailableTest, ServedFromMemoryBetweenStores)
{
    TemporarySettings files;
    {
        SettingsManager writer;
        writer.storeAccountModel(SampleRecords::freeAccount());
        writer.storeConfigurationListModel(SampleRecords::configurations());
    }
    SettingsManager reader;
    const int accounts = ModelPersistence::decryptionCount(SettingsManager::_accountModelKey);
    const int configurations = ModelPersistence::decryptionCount(SettingsManager::_configurationListModelKey);
    // Three fetches of the derived record followed by one of the account add one decryption per
    // source key, so the derived record is built from memory.
    for (int i = 0; i < 3; ++i) {
        const auto available = reader.fetchAvailableConfigurationsListModel();
        ASSERT_TRUE(available);
        EXPECT_EQ(available->getConfigurations().size(), 2u);
    }
    reader.fetchAccountModel();
    EXPECT_EQ(ModelPersistence::decryptionCount(SettingsManager::_accountModelKey), accounts + 1);
    EXPECT_EQ(ModelPersistence::decryptionCount(SettingsManager::_configurationListModelKey), configurations + 1);
}
