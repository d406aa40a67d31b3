#include "core/Crypto.h"

#include "TestPaths.h"
#include "core/CryptoKeyCache.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

// Access to the internal primitives, which have published vectors.
class CryptoPrimitivesTest : public ::testing::Test {
protected:
    static std::string hashHex(const std::string& text, std::size_t length)
    {
        std::vector<std::uint8_t> out(length + 4, 0xAA);
        Crypto::get_hash(text, out.data(), length);
        return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<int>(out.size()))
            .toHex()
            .toStdString();
    }
    static CryptoKeyCache* cache() { return Crypto::keyCache(); }
    static std::array<std::uint8_t, 32> freshKey(const std::string& keyText)
    {
        std::array<std::uint8_t, 32> key {};
        EXPECT_TRUE(Crypto::get_key(Crypto::provider, keyText, key.data(), key.size()));
        return key;
    }
};

TEST_F(CryptoPrimitivesTest, Sha256MatchesFips180Vector)
{
    // FIPS 180-2, appendix B.1: SHA-256("abc"). The four bytes after the requested length stay as they were.
    EXPECT_EQ(hashHex("abc", 32),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
        "aaaaaaaa");
}

TEST_F(CryptoPrimitivesTest, ShortHashDeliversOnlyRequestedBytes)
{
    EXPECT_EQ(hashHex("abc", 8),
        "ba7816bf8f01cfea"
        "aaaaaaaa");
}

// Keys come from the cache after the first blob of a key text; blobs must not notice.
TEST_F(CryptoPrimitivesTest, BlobKeysAreDerivedOncePerKeyTextAndProvider)
{
    Crypto::setup("7c41e09b3a5d28f6e013", "linux");
    ASSERT_NE(cache(), nullptr);
    EXPECT_EQ(cache()->size(), 0u) << "setup() forgets the keys of the previous identity";

    Crypto::Bytes blob;
    ASSERT_TRUE(Crypto::encrypt(std::string("KeyText:linux:x"), std::string("one"), blob));
    std::string plain;
    ASSERT_TRUE(Crypto::decrypt(std::string("KeyText:linux:x"), blob, plain));
    EXPECT_EQ(plain, "one");
    EXPECT_EQ(cache()->size(), 1u);

    // The cached key is the one a fresh derivation gives.
    std::array<std::uint8_t, 32> cached {};
    ASSERT_TRUE(cache()->find(Crypto::provider, "KeyText:linux:x", cached.data()));
    EXPECT_EQ(cached, freshKey("KeyText:linux:x"));

    Crypto::Bytes other;
    ASSERT_TRUE(Crypto::encrypt(std::string("Other:linux:y"), std::string("two"), other));
    EXPECT_EQ(cache()->size(), 2u);

    // Another provider never gets a key of the first one.
    Crypto::setup("7c41e09b3a5d28f6e014", "linux");
    EXPECT_EQ(cache()->size(), 0u);
    EXPECT_FALSE(Crypto::decrypt(std::string("KeyText:linux:x"), blob, plain));
    Crypto::setup("7c41e09b3a5d28f6e013", "linux");
    ASSERT_TRUE(Crypto::decrypt(std::string("KeyText:linux:x"), blob, plain));
    EXPECT_EQ(plain, "one");
}

TEST(CryptoKeyCacheTest, KeepsTheMostRecentlyUsedWithinItsCapacity)
{
    CryptoKeyCache keys;
    std::array<std::uint8_t, CryptoKeyCache::KeyLength> key {};
    for (std::size_t i = 0; i < CryptoKeyCache::Capacity; ++i) {
        key.fill(static_cast<std::uint8_t>(i));
        keys.insert("provider", "text" + std::to_string(i), key.data());
    }
    EXPECT_EQ(keys.size(), CryptoKeyCache::Capacity);
    // "text0" is used again, so "text1" is now the least recently used and makes room.
    ASSERT_TRUE(keys.find("provider", "text0", key.data()));
    EXPECT_EQ(key[0], 0);
    key.fill(0xEE);
    keys.insert("provider", "new", key.data());
    EXPECT_EQ(keys.size(), CryptoKeyCache::Capacity);
    EXPECT_TRUE(keys.find("provider", "text0", key.data()));
    EXPECT_FALSE(keys.find("provider", "text1", key.data()));
    ASSERT_TRUE(keys.find("provider", "new", key.data()));
    EXPECT_EQ(key[31], 0xEE);

    // Entries are told apart by both texts, also where their concatenations agree.
    EXPECT_FALSE(keys.find("providert", "ext0", key.data()));
    EXPECT_FALSE(keys.find("other", "text0", key.data()));

    keys.clear();
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_FALSE(keys.find("provider", "text0", key.data()));
}

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override { Crypto::setup("7c41e09b3a5d28f6e013", "linux"); }
    void TearDown() override { Crypto::setup("7c41e09b3a5d28f6e013", "linux"); }

    static Crypto::Bytes encrypted(const std::string& text, const std::string& keyText = "KeyText:linux:x")
    {
        Crypto::Bytes blob;
        EXPECT_TRUE(Crypto::encrypt(keyText, text, blob));
        return blob;
    }
    static std::optional<std::string> decrypted(
        const Crypto::Bytes& blob, const std::string& keyText = "KeyText:linux:x")
    {
        std::string out;
        if (!Crypto::decrypt(keyText, blob, out)) {
            return std::nullopt;
        }
        return out;
    }
};

TEST_F(CryptoTest, RoundTripsTextsOfManyLengths)
{
    for (const std::string& text : { std::string("a"), std::string("{\"k\":1}"), std::string(200, 'x'),
             std::string("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", 12) }) {
        const Crypto::Bytes blob = encrypted(text);
        EXPECT_EQ(blob.size(), text.size() + 28);
        EXPECT_EQ(decrypted(blob), text);
    }
}

TEST_F(CryptoTest, QStringFormsRoundTripUnicode)
{
    const QString text = QStringLiteral("Привет, ünïcødé ✓");
    QByteArray blob("stale");
    ASSERT_TRUE(Crypto::encrypt(QStringLiteral("key"), text, blob));
    EXPECT_EQ(blob.size(), text.toUtf8().size() + 28);
    QString out;
    ASSERT_TRUE(Crypto::decrypt(QStringLiteral("key"), blob, out));
    EXPECT_EQ(out, text);
}

TEST_F(CryptoTest, FailedDecryptLeavesOutputUntouched)
{
    QString out = QStringLiteral("unchanged");
    EXPECT_FALSE(Crypto::decrypt(QStringLiteral("key"), QByteArray(30, 'z'), out));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
}

TEST_F(CryptoTest, SameTextTwiceGivesDifferentBlobs)
{
    const Crypto::Bytes first = encrypted("same text");
    const Crypto::Bytes second = encrypted("same text");
    EXPECT_NE(first, second);
    EXPECT_EQ(decrypted(first), "same text");
    EXPECT_EQ(decrypted(second), "same text");
}

TEST_F(CryptoTest, EveryBitFlipIsDetected)
{
    const Crypto::Bytes blob = encrypted("tamper evident");
    for (std::size_t byte = 0; byte < blob.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Crypto::Bytes damaged = blob;
            damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
            ASSERT_FALSE(decrypted(damaged).has_value()) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST_F(CryptoTest, ShortBlobsFail)
{
    const Crypto::Bytes blob = encrypted("some text that is long enough");
    for (std::size_t length = 1; length <= 27; ++length) {
        EXPECT_FALSE(decrypted(Crypto::Bytes(blob.begin(), blob.begin() + static_cast<long>(length))).has_value())
            << length;
        EXPECT_FALSE(Crypto::is_valid("KeyText:linux:x", Crypto::Bytes(length, 0))) << length;
    }
}

TEST_F(CryptoTest, EmptyTextIsEmptyBlob)
{
    Crypto::Bytes blob { 1, 2, 3 };
    ASSERT_TRUE(Crypto::encrypt("k", "", blob));
    EXPECT_TRUE(blob.empty());
    EXPECT_EQ(decrypted({}), "");
    EXPECT_TRUE(Crypto::is_valid("k", {}));
}

struct ForeignContext {
    const char* name;
    std::string keyText;
    std::string provider;
    std::string platform;
};

class CryptoForeignContextTest : public CryptoTest, public ::testing::WithParamInterface<ForeignContext> { };

TEST_P(CryptoForeignContextTest, BlobDoesNotOpenElsewhere)
{
    const Crypto::Bytes blob = encrypted("secret", "KeyText:linux:x");
    const ForeignContext& context = GetParam();
    Crypto::setup(context.provider, context.platform);
    EXPECT_FALSE(decrypted(blob, context.keyText).has_value());
    EXPECT_FALSE(Crypto::is_valid(context.keyText, blob));
}

INSTANTIATE_TEST_SUITE_P(Contexts, CryptoForeignContextTest,
    ::testing::Values(ForeignContext { "keyText", "KeyText:linux:y", "7c41e09b3a5d28f6e013", "linux" },
        ForeignContext { "provider", "KeyText:linux:x", "7c41e09b3a5d28f6e014", "linux" },
        ForeignContext { "platform", "KeyText:linux:x", "7c41e09b3a5d28f6e013", "linuy" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CryptoTest, IsValidAcceptsGoodBlob)
{
    EXPECT_TRUE(Crypto::is_valid("KeyText:linux:x", encrypted("ok")));
}

TEST_F(CryptoTest, HashIsDeterministicAndBoundToProvider)
{
    Crypto::Bytes first;
    Crypto::Bytes second;
    ASSERT_TRUE(Crypto::hash("text", first));
    ASSERT_TRUE(Crypto::hash("text", second));
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first, second);
    Crypto::setup("7c41e09b3a5d28f6e014", "linux");
    ASSERT_TRUE(Crypto::hash("text", second));
    EXPECT_NE(first, second);
}

TEST(CryptoMemzero, ClearsEveryByte)
{
    std::string secret = "password";
    Crypto::secure_memzero(secret.data(), secret.size());
    EXPECT_EQ(secret, std::string(8, '\0'));
}

// The format is shared with other programs, so an independent implementation must agree with it.
class CryptoInteropTest : public CryptoTest {
protected:
    static QByteArray runPeer(const QString& command, const QByteArray& input, int* exitCode)
    {
        QProcess peer;
        peer.start(TestPaths::python(),
            { TestPaths::sourceDir() + QStringLiteral("/tests/tools/crypto_peer.py"), command,
                QStringLiteral("--provider"), QStringLiteral("7c41e09b3a5d28f6e013"), QStringLiteral("--platform"),
                QStringLiteral("linux"), QStringLiteral("--key-text"), QStringLiteral("KeyText:linux:x") });
        peer.write(input);
        peer.closeWriteChannel();
        EXPECT_TRUE(peer.waitForFinished(30000)) << peer.errorString().toStdString();
        *exitCode = peer.exitCode();
        return peer.readAllStandardOutput();
    }
};

TEST_F(CryptoInteropTest, IndependentPeerDecryptsOurBlob)
{
    const std::string text = "{\"email\":\"user@example.com\",\"pässword\":\"x\"}";
    const Crypto::Bytes blob = encrypted(text);
    int exitCode = -1;
    const QByteArray plain = runPeer(QStringLiteral("decrypt"),
        QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size())).toHex(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(plain.toStdString(), text);
}

TEST_F(CryptoInteropTest, WeDecryptIndependentPeerBlob)
{
    int exitCode = -1;
    const QByteArray hex = runPeer(QStringLiteral("encrypt"), QByteArrayLiteral("made elsewhere ✓"), &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QByteArray bytes = QByteArray::fromHex(hex);
    EXPECT_EQ(decrypted(Crypto::Bytes(bytes.begin(), bytes.end())), "made elsewhere ✓");
}

TEST_F(CryptoInteropTest, IndependentPeerRejectsTamperedBlob)
{
    Crypto::Bytes blob = encrypted("text");
    blob.back() ^= 1;
    int exitCode = -1;
    runPeer(QStringLiteral("decrypt"),
        QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size())).toHex(), &exitCode);
    EXPECT_EQ(exitCode, 1);
}
