#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CryptoKeyCache;

// Authenticated encryption of short texts: AES-256-GCM under a key derived with PBKDF2-HMAC-SHA1
// from the provider identifier, salted with SHA-256 of the caller's key text. A blob is
// nonce (12) | ciphertext (n) | tag (16), with the platform name as additional data; an empty
// text is an empty blob. Stored records and daemon frames share this format, so it must not change.
// A blob key depends only on the provider identifier and the key text, so each is derived once and
// kept in a small cache for the rest of the process.
class Crypto {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr std::size_t NonceLength = 12;
    static constexpr std::size_t TagLength = 16;
    static constexpr std::size_t KeyLength = 32;
    static constexpr int Iterations = 1000;

    // Sets the provider identifier and platform from the build's identity; runs once per process.
    static void initialize();
    // Replaces both constants (and forgets the keys derived from the old ones); later operations use
    // the new values.
    static void setup(const std::string& provider, const std::string& platform);

    static bool encrypt(const QString& keyText, const QString& plainText, QByteArray& out);
    static bool decrypt(const QString& keyText, const QByteArray& blob, QString& out);
    static bool encrypt(const std::string& keyText, const std::string& plainText, Bytes& out);
    static bool decrypt(const std::string& keyText, const Bytes& blob, std::string& out);

    // 32-byte PBKDF2 value of a text, salted with the provider identity.
    static bool hash(const std::string& text, Bytes& out);
    static bool is_valid(const std::string& keyText, const Bytes& blob);

    static void secure_memzero(volatile void* bytes, std::size_t length);

    static std::string provider;
    static std::string platform;

private:
    friend class CryptoPrimitivesTest;

    static void get_hash(const std::string& text, std::uint8_t* out, std::size_t outLength);
    static bool get_key(
        const std::string& password, const std::string& saltText, std::uint8_t* out, std::size_t keyLength);
    // The blob key (KeyLength bytes) for `keyText`, from the cache or derived and then cached.
    static bool blobKey(const std::string& keyText, std::uint8_t* out);
    // Null once the cache has been wiped and destroyed at exit.
    static CryptoKeyCache* keyCache();
};
