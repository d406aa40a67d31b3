/*
 * Checks the build's fixed provider identity and how the device id is derived. The device id must
 * be a 64-digit lowercase hex SHA-256 digest of the machine id, never the raw id. Crypto must keep
 * the identity that setup gave it when initialize runs a second time.
 */
#include "core/Crypto.h"
#include "models/ProviderModel.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

TEST(ProviderIdentityTest, StaticValues)
{
    EXPECT_EQ(ProviderModel::platform, QStringLiteral("linux"));
    EXPECT_EQ(ProviderModel::subplatform, QStringLiteral("standalone"));
    EXPECT_EQ(ProviderModel::version, QStringLiteral("2.21.0"));
    EXPECT_EQ(ProviderModel::providerID, QStringLiteral("7c41e09b3a5d28f6e013"));
}

TEST(ProviderIdentityTest, DeviceIdIsDigestOfMachineId)
{
    const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    EXPECT_TRUE(hex64.match(ProviderModel::deviceID).hasMatch());
    EXPECT_EQ(ProviderModel::deviceID, ProviderModel::deviceIDFor(QSysInfo::machineUniqueId()));
    // The raw machine id must not appear as the device id.
    EXPECT_NE(ProviderModel::deviceID, QString::fromLatin1(QSysInfo::machineUniqueId()));
    // Empty machine id: SHA-256 of nothing.
    EXPECT_EQ(ProviderModel::deviceIDFor(QByteArray()),
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(ProviderIdentityTest, CryptoUsesIdentity)
{
    // The test main ran Crypto::initialize(); a second call must not change anything.
    Crypto::setup("other", "other");
    // Runs after setup, so the values of setup must survive it.
    Crypto::initialize();
    EXPECT_EQ(Crypto::provider, "other");
    // Puts back the real identity so later tests in this program see it.
    Crypto::setup(ProviderModel::providerID.toStdString(), ProviderModel::platform.toStdString());
    EXPECT_EQ(Crypto::provider, "7c41e09b3a5d28f6e013");
    EXPECT_EQ(Crypto::platform, "linux");
}
