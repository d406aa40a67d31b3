#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
build=${LUMENHARBOR_BUILD_DIR:-$root/build}
"$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Without a display (a bare server or CI shell) the window goes to a virtual one.
launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    launcher=(xvfb-run -a)
fi
exec "${launcher[@]}" "$build/bin/lumenharbor" "$@"
