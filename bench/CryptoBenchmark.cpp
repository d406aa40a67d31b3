// Encrypting and decrypting a record-sized text against its floor: every operation derives its key
// with a 1000-iteration PBKDF2, so a round trip can be no cheaper than two bare derivations.
#include "core/Crypto.h"

#include <benchmark/benchmark.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

#include <array>
#include <string>

namespace {

void BM_EncryptDecrypt200(benchmark::State& state)
{
    Crypto::initialize();
    const std::string text(200, 'r');
    Crypto::Bytes blob;
    std::string plain;
    for (auto _ : state) {
        Crypto::encrypt("FjciszbhIclht:gkfhz:2o33m46o4o0b44s1v644", text, blob);
        Crypto::decrypt("FjciszbhIclht:gkfhz:2o33m46o4o0b44s1v644", blob, plain);
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_EncryptDecrypt200)->Unit(benchmark::kMicrosecond);

void BM_TwoBarePbkdf2(benchmark::State& state)
{
    const std::string password = "7c41e09b3a5d28f6e013";
    std::array<unsigned char, 32> salt {};
    std::array<unsigned char, 32> key {};
    mbedtls_md_context_t hmac;
    mbedtls_md_init(&hmac);
    mbedtls_md_setup(&hmac, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            mbedtls_pkcs5_pbkdf2_hmac(&hmac, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                salt.data(), salt.size(), 1000, key.size(), key.data());
            benchmark::DoNotOptimize(key.data());
        }
    }
    mbedtls_md_free(&hmac);
}
BENCHMARK(BM_TwoBarePbkdf2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
