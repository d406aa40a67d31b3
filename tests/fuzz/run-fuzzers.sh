#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each for a bounded
# time: tests/fuzz/run-fuzzers.sh BUILD_DIR [SECONDS [TARGET...]]; the SECONDS are shared out
# between the targets (all of them unless some are named). Each starts from its seeds in
# tests/fuzz/corpus/TARGET and its dictionary tests/fuzz/TARGET.dict, if there is one, and keeps
# what it learns in BUILD_DIR/fuzz/corpus/TARGET. Exits non-zero when a target finds a crash; the
# input that crashed is kept in BUILD_DIR/fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$1
seconds=${2:-150}
shift $(($# < 2 ? $# : 2))

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMENHARBOR_FUZZ=ON -DLUMENHARBOR_SANITIZE=ON -DLUMENHARBOR_BUILD_BENCHMARKS=OFF
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    # Every target tests/fuzz/CMakeLists.txt adds, as the configuration just listed them.
    mapfile -t targets < "$dir/fuzz/targets.txt"
fi
cmake --build "$dir" -j2 --target "${targets[@]}"

mkdir -p "$dir/fuzz/artifacts"
share=$((seconds / ${#targets[@]}))
if [ "$share" -lt 1 ]; then
    share=1
fi
# The targets' log files go to a private directory of this run, removed however the run ends.
logs=$(mktemp -d "${TMPDIR:-/tmp}/lumenharbor-fuzz-logs-XXXXXX")
trap 'rm -rf "$logs"' EXIT
export LUMENHARBOR_LOG_DIR=$logs
status=0
for target in "${targets[@]}"; do
    corpus="$dir/fuzz/corpus/$target"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/corpus/$target"
    options=()
    if [ -f "$root/tests/fuzz/$target.dict" ]; then
        options+=(-dict="$root/tests/fuzz/$target.dict")
    fi
    echo "== $target for ${share}s"
    # No leak checks here: Qt 5.15's JSON parser leaks on some malformed documents, which would stop
    # every reply target at once. The sanitizer build of the tests checks for leaks.
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC \
        "$dir/fuzz/$target" -max_total_time="$share" -print_final_stats=1 ${options[@]+"${options[@]}"} \
        -artifact_prefix="$dir/fuzz/artifacts/$target-" "$corpus" "$seeds" >/dev/null &
    pid=$!
    wait $pid || status=1
    # The targets name their sockets after their process id.
    rm -f "/tmp/com.lumenharbor.lumenharbor-fuzz-$pid" "/tmp/com.lumenharbor.lumenharbord-fuzz-$pid" \
        "/tmp/lumenharbor-fuzz-management-$pid"
done
exit $status
