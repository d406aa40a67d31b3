/*
 * Checks the stored records against a separate Python reader in the source tree, in both
 * directions. In the first test the manager writes records and the script decrypts one key with a
 * given key text, printing JSON that must equal the model's serialize() output. In the second test
 * the script encodes JSON from its standard input, and the manager fetches the result as a model.
 * runReader always appends the provider ID and platform, so the script and the manager work from
 * the same provider and platform.
 */
#include "SampleRecords.h"
#include "TemporarySettings.h"
#include "TestPaths.h"
#include "core/SettingsManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ReaderResult {
    // Stays -1 when the script does not exit normally, for example after a crash.
    int exitCode = -1;
    QByteArray output;
};

// tests/tools/settings_reader.py: an independent reader (and encoder) of the stored records.
ReaderResult runReader(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess reader;
    // The script path comes from the source tree, followed by the subcommand arguments and then
    // the provider and platform options.
    QStringList all { TestPaths::sourceDir() + QStringLiteral("/tests/tools/settings_reader.py") };
    all << arguments << QStringLiteral("--provider") << ProviderModel::providerID << QStringLiteral("--platform")
        << ProviderModel::platform;
    reader.start(TestPaths::python(), all);
    // Input goes to standard input and the channel is closed, so the script reaches end of input;
    // a script silent on standard error is required.
    reader.write(input);
    reader.closeWriteChannel();
    // Waits at most 30 seconds; a timeout fails the test and the reported exit code stays -1.
    EXPECT_TRUE(reader.waitForFinished(30000)) << qPrintable(reader.errorString());
    EXPECT_TRUE(reader.readAllStandardError().isEmpty());
    return { reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1, reader.readAllStandardOutput() };
}

ReaderResult readRecord(const TemporarySettings& files, const QString& key, const QString& keyText)
{
    return runReader({ QStringLiteral("read"), QStringLiteral("--file"), files.filePath(), QStringLiteral("--key"), key,
        QStringLiteral("--key-text"), keyText });
}

} // namespace

TEST(SettingsFileInteropTest, IndependentReaderDecryptsStoredRecords)
{
    TemporarySettings files;
    const AccountModel account = SampleRecords::onlineAccount(SampleRecords::activeSubscription());
    const std::vector<ConfigurationModel> configurations = SampleRecords::configurations();
    {
        SettingsManager store;
        store.storeAccountModel(account);
        store.storeConfigurationListModel(configurations);
        store.storeSettingsModel(SampleRecords::settings());
    }

    const ReaderResult accountJson
        = readRecord(files, SettingsManager::_accountModelKey, SettingsManager::_accountModelCryptoHint);
    ASSERT_EQ(accountJson.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(accountJson.output), QJsonDocument::fromVariant(account.serialize()));

    const ReaderResult listJson = readRecord(
        files, SettingsManager::_configurationListModelKey, SettingsManager::_configurationListModelCryptoHint);
    ASSERT_EQ(listJson.exitCode, 0);
    QJsonArray expected;
    for (const ConfigurationModel& configuration : configurations) {
        expected.append(QJsonValue::fromVariant(configuration.serialize()));
    }
    EXPECT_EQ(QJsonDocument::fromJson(listJson.output), QJsonDocument(expected));

    // Another record's key text does not open it; a missing key is reported as such.
    EXPECT_EQ(
        readRecord(files, SettingsManager::_accountModelKey, SettingsManager::_settingsModelCryptoHint).exitCode, 1);
    EXPECT_EQ(readRecord(files, SettingsManager::_bannerModelKey, SettingsManager::_bannerModelCryptoHint).exitCode, 1);
}

TEST(SettingsFileInteropTest, RecordWrittenByAnotherToolIsRead)
{
    TemporarySettings files;
    const ProviderModel provider = SampleRecords::provider("Enabled");
    const ReaderResult encoded = runReader(
        { QStringLiteral("encode"), QStringLiteral("--key-text"), SettingsManager::_providerModelCryptoHint },
        QJsonDocument::fromVariant(provider.serialize()).toJson());
    ASSERT_EQ(encoded.exitCode, 0);
    // The encoded text is written unchanged as the stored value, so the manager must accept the
    // script's encoding as it is.
    TemporarySettings::write(SettingsManager::_providerModelKey, encoded.output);

    SettingsManager store;
    EXPECT_EQ(store.fetchProviderModel(), provider);
}
