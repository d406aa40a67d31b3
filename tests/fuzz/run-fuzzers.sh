#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each for a bounded
# time: tests/fuzz/run-fuzzers.sh BUILD_DIR [SECONDS]; the SECONDS are shared out between the
# targets. Exits non-zero when a target finds a crash; the input that crashed is kept in
# BUILD_DIR/fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$1
seconds=${2:-60}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMENHARBOR_FUZZ=ON -DLUMENHARBOR_SANITIZE=ON -DLUMENHARBOR_BUILD_BENCHMARKS=OFF
targets=(fuzz_messages_stream fuzz_openvpn_directive_filter)
cmake --build "$dir" -j2 --target "${targets[@]}"

mkdir -p "$dir/fuzz/artifacts"
share=$((seconds / ${#targets[@]}))
if [ "$share" -lt 1 ]; then
    share=1
fi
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
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$dir/fuzz/$target" -max_total_time="$share" -print_final_stats=1 ${options[@]+"${options[@]}"} \
        -artifact_prefix="$dir/fuzz/artifacts/$target-" "$corpus" "$seeds" || status=1
done
exit $status
