#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in service, the daemon with its simulated
# engine and then the client, pointed at the stand-in. Both stop when the client exits.
#
#   LUMENHARBOR_BUILD_DIR          build directory (default: build/)
#   LUMENHARBOR_STANDIN_STATE_DIR  the stand-in's CA, certificates and accounts
#                                  (default: ~/.local/state/lumenharbor-standin)
#   LUMENHARBOR_NO_STANDIN=1       start no stand-in; the client uses its built-in or exported URLs
#   LUMENHARBOR_NO_DAEMON=1        start no daemon; the client uses one that already runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
build=${LUMENHARBOR_BUILD_DIR:-$root/build}
"$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Children started below, by process id; a negative id names a child's own process group. They are
# stopped in reverse order when this script ends, however it ends.
children=()
stop_children() {
    local target
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do
        target=${children[i]}
        kill -TERM -- "$target" 2>/dev/null || true
        wait "${target#-}" 2>/dev/null || true
    done
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The stand-in web API on 127.0.0.1 over HTTPS with its own CA. It prints its three base URLs on
# standard output once it listens; the client gets them and the CA through the environment.
if [ "${LUMENHARBOR_NO_STANDIN:-0}" != 1 ]; then
    state_dir=${LUMENHARBOR_STANDIN_STATE_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/lumenharbor-standin}
    coproc STANDIN { exec "$root/tools/standin" --port 0 --state-dir "$state_dir"; }
    children+=("$STANDIN_PID")
    account_api='' platform_api='' website=''
    for _ in 1 2 3; do
        if ! IFS= read -r -t 30 line <&"${STANDIN[0]}"; then
            echo "run-client: the stand-in service did not start (see its messages above)" >&2
            exit 1
        fi
        case $line in
        "account api: "*) account_api=${line#account api: } ;;
        "platform api: "*) platform_api=${line#platform api: } ;;
        "website: "*) website=${line#website: } ;;
        esac
    done
    if [ -z "$account_api" ] || [ -z "$platform_api" ] || [ -z "$website" ]; then
        echo "run-client: unexpected output from the stand-in service" >&2
        exit 1
    fi
    export LUMENHARBOR_ACCOUNT_API=$account_api
    export LUMENHARBOR_PLATFORM_API=$platform_api
    export LUMENHARBOR_WEBSITE=$website
    export LUMENHARBOR_CA_CERTS=$state_dir/ca.pem
    echo "run-client: stand-in service at $account_api, $platform_api, $website" >&2
fi

# The daemon with its simulated engine. The client only talks to a daemon running as root, so it is
# started only when this script runs as root; one that already listens is left in charge.
if [ "${LUMENHARBOR_NO_DAEMON:-0}" != 1 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        "$build/bin/lumenharbord" --simulate >/dev/null &
        children+=("$!")
        echo "run-client: daemon started (simulated engine); its log is under /var/log/Lumenharbor" >&2
    else
        echo "run-client: not root, so no daemon is started (see vpndaemon/README.md)" >&2
    fi
fi

# Without a display (a bare server or CI shell) the window goes to a virtual one.
launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    launcher=(xvfb-run -a)
fi
# In its own process group, so that stopping it also reaches the virtual display and the client
# behind xvfb-run; waiting in the background keeps this script responsive to signals.
setsid "${launcher[@]}" "$build/bin/lumenharbor" "$@" &
client=$!
children+=("-$client")
status=0
wait "$client" || status=$?
exit "$status"
