/*
 * Encrypts short strings into blobs with AES-256-GCM through mbedtls and derives keys and hashes
 * with PBKDF2-HMAC-SHA1. A blob is a random nonce, then ciphertext as long as the plain text, then
 * the tag; the platform string is authenticated data, and the provider string is the PBKDF2
 * password of the blob key, so a blob opens only under the same provider and platform. Derived
 * blob keys are kept in a process-wide cache keyed by provider and key text. Buffers that held
 * keys, salts or plain text are zeroed before they are released.
 */
#include "core/Crypto.h"

#include "core/CryptoKeyCache.h"
#include "models/ProviderModel.h"

#include <QGlobalStatic>

#include <mbedtls/cipher.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/sha256.h>

#include <algorithm>
#include <array>
#include <mutex>

std::string Crypto::provider;
std::string Crypto::platform;

namespace {

// The SHA-256 digest size, used as the salt length and as the hash output length.
constexpr std::size_t DigestLength = 32;

// Destroyed at exit; keyCache() checks this before each use.
Q_GLOBAL_STATIC(CryptoKeyCache, blobKeys)

// A heap buffer that is wiped before its memory goes back to the allocator.
class SecureBuffer {
public:
    explicit SecureBuffer(std::size_t size)
        : m_bytes(size, 0)
    {
    }
    ~SecureBuffer() { wipe(); }
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    std::uint8_t* data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    void wipe() { Crypto::secure_memzero(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

template <typename Container> void wipe(Container& container)
{
    // The const_cast lets a std::string whose data() is const be wiped as well; the byte count is
    // the element count times the element size.
    Crypto::secure_memzero(const_cast<char*>(reinterpret_cast<const char*>(container.data())),
        container.size() * sizeof(*container.data()));
}

class Cipher {
public:
    Cipher() { mbedtls_cipher_init(&m_context); }
    ~Cipher() { mbedtls_cipher_free(&m_context); }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    // The key length is given in bits, KeyLength times 8; a failure at any of the three steps
    // gives false.
    bool setUp(const std::uint8_t* key, mbedtls_operation_t operation)
    {
        const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_GCM);
        return info && mbedtls_cipher_setup(&m_context, info) == 0
            && mbedtls_cipher_setkey(&m_context, key, static_cast<int>(Crypto::KeyLength * 8), operation) == 0;
    }
    mbedtls_cipher_context_t* get() { return &m_context; }

private:
    mbedtls_cipher_context_t m_context;
};

// The process's CTR-DRBG for nonces: seeded from the platform's entropy sources on first use and
// reseeded by mbedtls at its interval. Seeding a generator for every nonce gathered entropy for
// every blob, which cost more than the rest of the blob once its key was cached.
class NonceGenerator {
public:
    NonceGenerator()
    {
        mbedtls_entropy_init(&m_entropy);
        mbedtls_ctr_drbg_init(&m_drbg);
    }
    ~NonceGenerator()
    {
        mbedtls_ctr_drbg_free(&m_drbg);
        mbedtls_entropy_free(&m_entropy);
    }
    NonceGenerator(const NonceGenerator&) = delete;
    NonceGenerator& operator=(const NonceGenerator&) = delete;

    bool generate(std::uint8_t* nonce)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Seeding happens under the mutex on the first call; a failed seed leaves m_seeded false
        // and is tried again on the next call.
        if (!m_seeded) {
            static const unsigned char personalisation[] = "lumenharbor blob nonce";
            m_seeded = mbedtls_ctr_drbg_seed(
                           &m_drbg, mbedtls_entropy_func, &m_entropy, personalisation, sizeof(personalisation) - 1)
                == 0;
        }
        return m_seeded && mbedtls_ctr_drbg_random(&m_drbg, nonce, Crypto::NonceLength) == 0;
    }

private:
    std::mutex m_mutex;
    mbedtls_entropy_context m_entropy;
    mbedtls_ctr_drbg_context m_drbg;
    bool m_seeded = false;
};

Q_GLOBAL_STATIC(NonceGenerator, nonceGenerator)

bool randomNonce(std::uint8_t* nonce)
{
    // A blob made during exit, after the generator is gone, gets a generator of its own.
    if (nonceGenerator.isDestroyed()) {
        // Seeds from fresh entropy and is destroyed on return, so each such nonce pays for a full
        // seeding.
        NonceGenerator lastOne;
        return lastOne.generate(nonce);
    }
    return nonceGenerator()->generate(nonce);
}

} // namespace

void Crypto::initialize()
{
    static std::once_flag once;
    // Only the first call sets provider and platform; setup() called directly can change them
    // later.
    std::call_once(once, [] { setup(ProviderModel::providerID.toStdString(), ProviderModel::platform.toStdString()); });
}

void Crypto::setup(const std::string& newProvider, const std::string& newPlatform)
{
    provider = newProvider;
    platform = newPlatform;
    // Every setup drops all cached keys, including those of the previous provider.
    if (CryptoKeyCache* cache = keyCache()) {
        cache->clear();
    }
}

CryptoKeyCache* Crypto::keyCache()
{
    // Null once the global is gone at exit, in which case blobKey derives the key without caching
    // it.
    return blobKeys.isDestroyed() ? nullptr : blobKeys();
}

bool Crypto::blobKey(const std::string& keyText, std::uint8_t* out)
{
    static_assert(CryptoKeyCache::KeyLength == KeyLength, "the cache holds blob keys");
    CryptoKeyCache* cache = keyCache();
    // A cache hit fills out and skips PBKDF2 entirely.
    if (cache && cache->find(provider, keyText, out)) {
        return true;
    }
    // The provider string is the password and the key text is the salt text.
    if (!get_key(provider, keyText, out, KeyLength)) {
        return false;
    }
    if (cache) {
        cache->insert(provider, keyText, out);
    }
    return true;
}

void Crypto::secure_memzero(volatile void* bytes, std::size_t length)
{
    volatile auto* p = static_cast<volatile std::uint8_t*>(bytes);
    // Each byte is written through a volatile pointer, so the stores are kept even though the
    // memory is not read afterwards.
    while (length--) {
        *p++ = 0;
    }
}

void Crypto::get_hash(const std::string& text, std::uint8_t* out, std::size_t outLength)
{
    std::array<std::uint8_t, DigestLength> digest {};
    mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(), 0);
    std::fill(out, out + outLength, 0);
    // With outLength 16 the first 16 digest bytes are copied; with 40, all 32 digest bytes are
    // copied and 8 zeros follow.
    std::copy_n(digest.begin(), std::min(outLength, DigestLength), out);
    secure_memzero(digest.data(), digest.size());
}

bool Crypto::get_key(const std::string& password, const std::string& saltText, std::uint8_t* out, std::size_t keyLength)
{
    std::fill(out, out + keyLength, 0);
    std::array<std::uint8_t, DigestLength> salt {};
    // The salt is always the 32-byte SHA-256 of the salt text, whatever its length.
    get_hash(saltText, salt.data(), salt.size());

    mbedtls_md_context_t hmac;
    mbedtls_md_init(&hmac);
    // The final 1 asks mbedtls for an HMAC context, which PBKDF2 needs.
    bool ok = mbedtls_md_setup(&hmac, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) == 0;
    if (ok) {
        ok = mbedtls_pkcs5_pbkdf2_hmac(&hmac, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                 salt.data(), salt.size(), Iterations, static_cast<std::uint32_t>(keyLength), out)
            == 0;
    }
    mbedtls_md_free(&hmac);
    secure_memzero(salt.data(), salt.size());
    return ok;
}

bool Crypto::encrypt(const std::string& keyText, const std::string& plainText, Bytes& out)
{
    // An empty text gives an empty blob without deriving any key; decrypt maps an empty blob back
    // to an empty string.
    if (plainText.empty()) {
        out.clear();
        return true;
    }

    SecureBuffer key(KeyLength);
    if (!blobKey(keyText, key.data())) {
        return false;
    }

    const std::size_t n = plainText.size();
    // The layout is the nonce, then the n ciphertext bytes, then the tag: a 10-byte text makes a
    // blob of 10 + NonceLength + TagLength bytes.
    SecureBuffer blob(n + NonceLength + TagLength);
    Cipher cipher;
    // The nonce is generated straight into the front of the blob.
    if (!cipher.setUp(key.data(), MBEDTLS_ENCRYPT) || !randomNonce(blob.data())) {
        return false;
    }

    std::size_t written = 0;
    const int rc = mbedtls_cipher_auth_encrypt_ext(cipher.get(), blob.data(), NonceLength,
        reinterpret_cast<const unsigned char*>(platform.data()), platform.size(),
        reinterpret_cast<const unsigned char*>(plainText.data()), n, blob.data() + NonceLength, n + TagLength, &written,
        TagLength);
    // mbedtls must report exactly the ciphertext plus the tag.
    if (rc != 0 || written != n + TagLength) {
        return false;
    }

    // The caller's old contents are zeroed before being replaced.
    wipe(out);
    out.assign(blob.data(), blob.data() + blob.size());
    return true;
}

bool Crypto::decrypt(const std::string& keyText, const Bytes& blob, std::string& out)
{
    if (blob.empty()) {
        wipe(out);
        out.clear();
        return true;
    }
    // Anything shorter than a nonce and a tag cannot be a blob.
    if (blob.size() < NonceLength + TagLength) {
        return false;
    }

    SecureBuffer key(KeyLength);
    if (!blobKey(keyText, key.data())) {
        return false;
    }

    // For a blob of 10 + NonceLength + TagLength bytes, n is 10.
    const std::size_t n = blob.size() - NonceLength - TagLength;
    // One spare byte: mbedtls rejects a null output pointer even for an empty plain text.
    SecureBuffer plain(n + 1);
    Cipher cipher;
    if (!cipher.setUp(key.data(), MBEDTLS_DECRYPT)) {
        return false;
    }

    std::size_t written = 0;
    const int rc = mbedtls_cipher_auth_decrypt_ext(cipher.get(), blob.data(), NonceLength,
        reinterpret_cast<const unsigned char*>(platform.data()), platform.size(), blob.data() + NonceLength,
        n + TagLength, plain.data(), n, &written, TagLength);
    // A wrong key text, provider or platform, or an altered byte, fails the tag check; out then
    // stays untouched.
    if (rc != 0 || written != n) {
        return false;
    }

    wipe(out);
    out.assign(reinterpret_cast<const char*>(plain.data()), n);
    return true;
}

bool Crypto::encrypt(const QString& keyText, const QString& plainText, QByteArray& out)
{
    // The std::string copies made here are zeroed before return, whether or not encryption
    // succeeds.
    std::string key = keyText.toStdString();
    std::string plain = plainText.toStdString();
    Bytes blob;
    const bool ok = encrypt(key, plain, blob);
    if (ok) {
        out.clear();
        out.append(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
    }
    wipe(key);
    wipe(plain);
    wipe(blob);
    return ok;
}

bool Crypto::decrypt(const QString& keyText, const QByteArray& blob, QString& out)
{
    std::string key = keyText.toStdString();
    Bytes bytes(blob.cbegin(), blob.cend());
    std::string plain;
    const bool ok = decrypt(key, bytes, plain);
    if (ok) {
        // out changes only on success.
        out = QString::fromStdString(plain);
    }
    wipe(key);
    wipe(plain);
    return ok;
}

bool Crypto::hash(const std::string& text, Bytes& out)
{
    Bytes derived(DigestLength);
    // Here the text is the PBKDF2 password and "provider:platform" supplies the salt, giving 32
    // bytes that differ per provider and platform.
    if (!get_key(text, provider + ":" + platform, derived.data(), derived.size())) {
        return false;
    }
    wipe(out);
    out.swap(derived);
    return true;
}

bool Crypto::is_valid(const std::string& keyText, const Bytes& blob)
{
    std::string plain;
    // Also true for an empty blob, since decrypt accepts it.
    const bool ok = decrypt(keyText, blob, plain);
    wipe(plain);
    return ok;
}
