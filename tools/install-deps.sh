#!/usr/bin/env bash
# Installs every Debian package of tools/packages.txt that is missing (needs root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's resolvconf, unpacked for the tests but not installed: installing it would turn the
# machine's /etc/resolv.conf into a link of its own. The DNS tests run its list-records to see
# where it ranks the tunnel's record.
unpacked="$here/../.deps/resolvconf"
if [ ! -f "$unpacked/lib/resolvconf/list-records" ]; then
    download=$(mktemp -d)
    if (cd "$download" && apt-get download -q resolvconf >/dev/null 2>&1); then
        mkdir -p "$unpacked"
        dpkg-deb -x "$download"/resolvconf_*.deb "$unpacked"
    else
        echo "resolvconf could not be downloaded; its ordering test fails under tools/run-tests.sh" >&2
    fi
    rm -rf "$download"
fi
