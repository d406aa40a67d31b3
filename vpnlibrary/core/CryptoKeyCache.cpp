/*
 * Keeps up to Capacity derived keys, each found by a SHA-256 of the password and salt text it came
 * from, so the texts themselves are never stored. find and insert compute that id outside the lock
 * and then search under it. A counter bumped on every hit and insert orders the entries, and the
 * smallest count is evicted when the cache is full. Keys and ids are zeroed before a slot is
 * reused, on clear and at destruction.
 */
#include "core/CryptoKeyCache.h"

#include "core/Crypto.h"

#include <mbedtls/sha256.h>

#include <algorithm>

CryptoKeyCache::CryptoKeyCache()
{
    // Never reallocated, so that no copy of a key is left behind in freed memory.
    m_entries.reserve(Capacity);
}

CryptoKeyCache::~CryptoKeyCache()
{
    clear();
}

CryptoKeyCache::Digest CryptoKeyCache::idOf(const std::string& password, const std::string& saltText)
{
    // The password's length goes first, so that no two pairs of texts share one input.
    const std::uint64_t length = password.size();
    std::array<std::uint8_t, sizeof(length)> prefix {};
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Little-endian: a password of 300 characters (0x12C) gives the bytes 2C 01 00 00 00 00 00
        // 00. Without this prefix, "ab" with salt "c" and "a" with salt "bc" would both hash
        // "abc".
        prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    Digest id {};
    mbedtls_sha256_context context;
    mbedtls_sha256_init(&context);
    mbedtls_sha256_starts_ret(&context, 0);
    mbedtls_sha256_update_ret(&context, prefix.data(), prefix.size());
    mbedtls_sha256_update_ret(&context, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    mbedtls_sha256_update_ret(&context, reinterpret_cast<const unsigned char*>(saltText.data()), saltText.size());
    mbedtls_sha256_finish_ret(&context, id.data());
    mbedtls_sha256_free(&context);
    return id;
}

void CryptoKeyCache::wipe(Entry& entry)
{
    Crypto::secure_memzero(entry.key.data(), entry.key.size());
    Crypto::secure_memzero(entry.id.data(), entry.id.size());
}

bool CryptoKeyCache::find(const std::string& password, const std::string& saltText, std::uint8_t* out)
{
    Digest id = idOf(password, saltText);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&id](const Entry& entry) { return entry.id == id; });
    // The lookup id is zeroed whether or not an entry matched.
    Crypto::secure_memzero(id.data(), id.size());
    if (found == m_entries.end()) {
        return false;
    }
    // The counter is bumped even on a hit, so a key that is read often is the last to be evicted.
    found->lastUse = ++m_uses;
    std::copy(found->key.begin(), found->key.end(), out);
    return true;
}

void CryptoKeyCache::insert(const std::string& password, const std::string& saltText, const std::uint8_t* key)
{
    Entry entry { idOf(password, saltText), {}, 0 };
    std::copy_n(key, KeyLength, entry.key.begin());
    std::lock_guard<std::mutex> lock(m_mutex);
    entry.lastUse = ++m_uses;
    auto slot
        = std::find_if(m_entries.begin(), m_entries.end(), [&entry](const Entry& kept) { return kept.id == entry.id; });
    // A key that is already kept overwrites its own slot; only a new key into a full cache evicts
    // the entry with the lowest lastUse.
    if (slot == m_entries.end() && m_entries.size() >= Capacity) {
        slot = std::min_element(
            m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    }
    // This path runs only below Capacity, so push_back stays within the reserved storage.
    if (slot == m_entries.end()) {
        m_entries.push_back(entry);
    } else {
        wipe(*slot);
        *slot = entry;
    }
    // The stack copy holds the key too, so it is zeroed once it has been stored.
    wipe(entry);
}

void CryptoKeyCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& entry : m_entries) {
        wipe(entry);
    }
    m_entries.clear();
}

std::size_t CryptoKeyCache::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
