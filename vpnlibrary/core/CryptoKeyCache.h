#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Derived blob keys by the texts they were derived from, so that a key text used for many blobs
// (every daemon frame, every stored record) pays for its key derivation once. Entries are found by
// a SHA-256 of their inputs, so the texts themselves are not kept; a key is wiped when it is
// evicted, when the cache is cleared and when the cache is destroyed at exit. Thread-safe.
class CryptoKeyCache {
public:
    static constexpr std::size_t KeyLength = 32;
    // A handful of key texts are in use at once; the least recently used entry makes room.
    static constexpr std::size_t Capacity = 8;

    CryptoKeyCache();
    ~CryptoKeyCache();
    CryptoKeyCache(const CryptoKeyCache&) = delete;
    CryptoKeyCache& operator=(const CryptoKeyCache&) = delete;

    // Copies the key for (password, salt text) to `out` (KeyLength bytes); false if none is kept.
    bool find(const std::string& password, const std::string& saltText, std::uint8_t* out);
    void insert(const std::string& password, const std::string& saltText, const std::uint8_t* key);
    void clear();
    std::size_t size() const;

private:
    using Digest = std::array<std::uint8_t, 32>;
    struct Entry {
        Digest id;
        std::array<std::uint8_t, KeyLength> key;
        std::uint64_t lastUse;
    };

    static Digest idOf(const std::string& password, const std::string& saltText);
    static void wipe(Entry& entry);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::uint64_t m_uses = 0;
};
