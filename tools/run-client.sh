#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client against the local stand-in service, with the
# daemon and its OpenVPN engine and a demo VPN server on this machine (tools/demo-vpn.sh), so that
# connecting gives a real tunnel. Everything started here stops when the client exits.
#
#   tools/run-client.sh [--simulate] [CLIENT ARGUMENTS...]
#
# Run it as yourself: the daemon and the demo server need root and are started through sudo (the
# daemon then serves your own group); the window always runs as you. Run as root (e.g. on a bare
# server or in CI), everything runs as root. --simulate starts the daemon with its simulated engine
# instead, with no demo server and nothing changed on the machine.
#
#   LUMENHARBOR_BUILD_DIR          build directory (default: build/)
#   LUMENHARBOR_STANDIN_STATE_DIR  the stand-in's CA, certificates and accounts
#                                  (default: ~/.local/state/lumenharbor-standin)
#   LUMENHARBOR_NO_STANDIN=1       start no stand-in; the client uses its built-in or exported URLs
#   LUMENHARBOR_NO_DAEMON=1        start no daemon and no demo server; the client uses a daemon
#                                  that already runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Started with sudo by a desktop user: run as that user, and use sudo again only for what needs root.
# sudo reset the environment: give back what the desktop session needs.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user_id=$(id -u "$SUDO_USER")
    session=(HOME="$(getent passwd "$SUDO_USER" | cut -d: -f6)" DISPLAY="${DISPLAY:-}"
        WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-}")
    if [ -d "/run/user/$user_id" ]; then
        session+=(XDG_RUNTIME_DIR="/run/user/$user_id" DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$user_id/bus")
    fi
    exec runuser -u "$SUDO_USER" -- env "${session[@]}" "$0" "$@"
fi

simulate=0
if [ "${1:-}" = --simulate ]; then
    simulate=1
    shift
fi

"$root/tools/install-deps.sh"
build=${LUMENHARBOR_BUILD_DIR:-$root/build}
"$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Children started below, by process id; a negative id names a child's own process group. They are
# stopped in reverse order when this script ends, however it ends.
children=()
temporary=$(mktemp -d)
stop_children() {
    local target
    # The demo helper's input: once closed, it removes everything it made.
    [ -z "${demo_input:-}" ] || exec {demo_input}>&-
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do
        target=${children[i]}
        kill -TERM -- "$target" 2>/dev/null || true
        wait "${target#-}" 2>/dev/null || true
    done
    rm -rf "$temporary"
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

state_dir=${LUMENHARBOR_STANDIN_STATE_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/lumenharbor-standin}
mkdir -p -m 0700 "$state_dir"
sudo_command=()
[ "$(id -u)" -eq 0 ] || sudo_command=(sudo --)

# The demo server and the daemon with its OpenVPN engine, as root. The helper holds them until its
# standard input closes, which happens however this script ends, and then removes all it made.
demo_server=''
daemon_started=0
if [ "${LUMENHARBOR_NO_DAEMON:-0}" != 1 ] && [ "$simulate" = 0 ]; then
    group=()
    [ "$(id -u)" -eq 0 ] || group=(--client-group "$(id -gn)")
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "run-client: sudo is not installed: the daemon and the demo VPN server were not started" >&2
    else
        [ "$(id -u)" -eq 0 ] || echo "run-client: starting the daemon and the demo VPN server with sudo" >&2
        # Its standard input is a pipe that this script holds open until it ends.
        mkfifo "$temporary/demo-input"
        "${sudo_command[@]}" "$root/tools/demo-vpn.sh" --accounts "$state_dir/standin.sqlite3" \
            --daemon "$build/bin/lumenharbord" "${group[@]}" <"$temporary/demo-input" >"$temporary/demo-output" &
        children+=("$!")
        exec {demo_input}>"$temporary/demo-input"
        deadline=$((SECONDS + 120))
        until grep -qx ready "$temporary/demo-output" 2>/dev/null; do
            if ! kill -0 "${children[-1]}" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
                break
            fi
            sleep 0.2
        done
        while IFS= read -r line; do
            case $line in
            "demo server: "*) demo_server=${line#demo server: } ;;
            "daemon: started") daemon_started=1 ;;
            "daemon: not started"*) echo "run-client: ${line}" >&2 ;;
            esac
        done <"$temporary/demo-output"
        if [ -n "$demo_server" ]; then
            printf '%s\n' "$demo_server" >"$temporary/demo-server.json"
            echo "run-client: demo VPN server in its own network namespace; connect to \"Reykjavik (demo)\"" \
                "and ping 198.18.78.1 through the tunnel" >&2
        else
            echo "run-client: could not start the daemon and the demo VPN server (they need root)" >&2
        fi
    fi
fi

# The stand-in web API on 127.0.0.1 over HTTPS with its own CA. It prints its three base URLs on
# standard output once it listens; the client gets them and the CA through the environment.
if [ "${LUMENHARBOR_NO_STANDIN:-0}" != 1 ]; then
    standin_arguments=(--port 0 --state-dir "$state_dir")
    [ -z "$demo_server" ] || standin_arguments+=(--demo-server "$temporary/demo-server.json")
    coproc STANDIN { exec "$root/tools/standin" "${standin_arguments[@]}"; }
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

# The simulated daemon needs no privileges, but the client only talks to a daemon running as root.
if [ "${LUMENHARBOR_NO_DAEMON:-0}" != 1 ] && [ "$simulate" = 1 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        "$build/bin/lumenharbord" --simulate >/dev/null &
        children+=("$!")
        echo "run-client: daemon started (simulated engine)" >&2
    elif command -v sudo >/dev/null; then
        sudo -- "$build/bin/lumenharbord" --simulate --client-group "$(id -gn)" >/dev/null &
        # sudo passes the TERM it gets from this script on to the daemon.
        children+=("$!")
        echo "run-client: daemon started with sudo (simulated engine)" >&2
    else
        echo "run-client: sudo is not installed: the daemon was not started" >&2
    fi
elif [ "$daemon_started" = 1 ]; then
    echo "run-client: daemon started (OpenVPN engine)" >&2
fi

# Without a display (a bare server or CI shell) the window goes to a virtual one, which passes a
# stop on to the client and closes only after it, so that the client ends cleanly.
launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    launcher=(/usr/bin/python3 "$root/tests/support/run-with-xvfb.py" --)
fi
# In its own session, away from the terminal's signals; this script stops it. Waiting in the
# background keeps this script responsive to signals.
setsid "${launcher[@]}" "$build/bin/lumenharbor" "$@" &
client=$!
children+=("$client")
status=0
wait "$client" || status=$?
exit "$status"
