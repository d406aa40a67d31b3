#!/usr/bin/env bash
# Builds the Debian packages lumenharbor (the client) and lumenharbord (the daemon) into
# OUTPUT (default BUILD/packages/) with debhelper (dpkg-buildpackage -b), from the build tree BUILD
# (default build/), which is configured and built first if needed. Install them with
#   apt-get install ./build/packages/*.deb
#
#   tools/make-packages.sh [BUILD [OUTPUT]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-${LUMENHARBOR_BUILD_DIR:-$root/build}}")

if [ ! -f "$build/CMakeCache.txt" ]; then
    "$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2 --target lumenharbor lumenharbord

# dpkg-buildpackage works in a source directory holding debian/ and writes the packages into its
# parent; the rules package the build tree rather than compiling again.
out=$(realpath -m "${2:-$build/packages}")
stage=$out/source
mkdir -p "$out"
rm -rf "$stage" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$stage"
cp -r "$root/packaging/debian" "$stage/debian"
(
    cd "$stage"
    LUMENHARBOR_SOURCE_DIR=$root LUMENHARBOR_BUILD_DIR=$build dpkg-buildpackage -b --no-sign
)
rm -rf "$stage"
ls "$out"/*.deb
