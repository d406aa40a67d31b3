#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then an ASan+UBSan
# build of the tests. Ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"

build=${LUMENHARBOR_BUILD_DIR:-$root/build}
asan=${LUMENHARBOR_ASAN_BUILD_DIR:-$root/build-asan}

# Here a test fails rather than skips when a tool it needs (resolvconf, unpacked above) is missing.
"$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENHARBOR_REQUIRE_TEST_TOOLS=ON
"$root/tools/build.sh" "$asan" -DCMAKE_BUILD_TYPE=Debug -DLUMENHARBOR_SANITIZE=ON -DLUMENHARBOR_BUILD_BENCHMARKS=OFF \
    -DLUMENHARBOR_REQUIRE_TEST_TOOLS=ON

status=0
# Bounded fuzzing of every parser of outside input (about 12 s per target), in a clang build of
# their own.
echo "== fuzzing (libFuzzer)"
"$root/tests/fuzz/run-fuzzers.sh" "${LUMENHARBOR_FUZZ_BUILD_DIR:-$root/build-fuzz}" "${LUMENHARBOR_FUZZ_SECONDS:-150}" || status=1

echo "== sanitizer build (ASan+UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
    ctest --test-dir "$asan" --output-on-failure -j2 || status=1
echo "== release build"
ctest --test-dir "$build" --output-on-failure -j2 || status=1
exit $status
