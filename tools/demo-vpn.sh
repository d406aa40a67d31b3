#!/usr/bin/env bash
# Runs, as root, a demo OpenVPN server in a network namespace of its own and, when asked, the daemon,
# for tools/run-client.sh and the tests. Everything stays until standard input closes (or a signal
# comes); then everything it made goes: processes, the namespace, the veth pair, the kill-switch
# table of its daemon and its temporary files.
#
#   demo-vpn.sh (--accounts DATABASE | --no-server) [--daemon PROGRAM [--client-user UID]]
#               [-- DAEMON OPTIONS...]
#
# Who may run it: root, or someone who already has full sudo. `--daemon PROGRAM` and the options
# after `--` run any program as root with any options, and the credential check is Python from this
# checkout; it gives its caller nothing that full sudo does not already give.
#
# The daemon keeps its run, state and log directories in this script's temporary directory (never
# /run/lumenharbord, /var/lib/lumenharbord or /var/log/Lumenharbor), unless the options after `--`
# name others (the tests give it names and directories of their own). It serves root and, with
# --client-user, that one user. --no-server runs the daemon alone (e.g. with --simulate).
#
# The machine gets one veth pair with a private /30 (198.18.77.1 here, 198.18.77.2 in the
# namespace; 198.18.0.0/15 is set aside for test networks) and, once a client connects, the tunnel
# with the route to the demo's tunnel subnet (198.18.78.0/24) only: the server pushes no default
# route and no DNS, so the machine's own traffic never goes through it. The server drops root for
# nobody/nogroup once it has its keys and its tunnel device.
#
# It prints "demo server: JSON" (address, port, proto, ca, tunnel_address: what the stand-in's
# --demo-server takes), "daemon: started" or "daemon: not started (REASON)", then "ready".
# OpenVPN checks each client's credentials against a copy of the stand-in's DATABASE (its accounts'
# own OpenVPN credentials) that this script keeps up to date and that only nobody's group may read.
set -euo pipefail
# Keys and logs are root's alone; what the server's check needs is opened up below, one by one.
umask 077
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/process-support.sh
. "$root/tools/process-support.sh"

accounts='' server=1 daemon_program='' client_user=''
daemon_options=()
while [ $# -gt 0 ]; do
    case $1 in
    --accounts) accounts=$2; shift 2 ;;
    --no-server) server=0; shift ;;
    --daemon) daemon_program=$2; shift 2 ;;
    --client-user) client_user=$2; shift 2 ;;
    --) shift; daemon_options=("$@"); break ;;
    *) echo "demo-vpn: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ "$server" = 0 ] || [ -n "$accounts" ] || { echo "demo-vpn: --accounts or --no-server is required" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "demo-vpn: needs root" >&2; exit 1; }
if [ "$server" = 1 ]; then
    for program in ip openvpn openssl; do
        command -v "$program" >/dev/null || { echo "demo-vpn: $program is not installed" >&2; exit 1; }
    done
fi

host_address=198.18.77.1
server_address=198.18.77.2
tunnel_network=198.18.78.0
tunnel_address=198.18.78.1
port=1194 # the demo server's (tools/demo-openvpn-server.sh)
namespace=lumenharbor-demo-$$
host_veth=lhdemo$$
server_veth=lhdemo$$s
dir=$(mktemp -d /tmp/lumenharbor-demo.XXXXXX)
server_pid='' daemon_pid='' namespace_made=0
arguments=()

cleanup() {
    set +e
    # A signal during the clean-up must not cut it short.
    trap '' INT TERM HUP
    if [ -n "$daemon_pid" ]; then
        kill -TERM "$daemon_pid" 2>/dev/null
        wait "$daemon_pid" 2>/dev/null
        # A daemon may keep its kill switch across a stop on purpose, and its applications outside
        # the tunnel outlive it; this one is gone for good. With the same options it names the same
        # instance, whose table and group it knows.
        "$daemon_program" "${arguments[@]}" --remove-kill-switch --remove-exclusions >/dev/null
    fi
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    # Deleting the namespace deletes the veth pair with it.
    [ "$namespace_made" = 1 ] && ip netns delete "$namespace"
    [ "$server" = 1 ] && ip link delete "$host_veth" 2>/dev/null
    rm -rf "$dir"
}
on_exit cleanup

# A copy of the stand-in's accounts that the server's check (as nobody) may read, renewed when the
# stand-in's database changes: nobody may not enter the user's state directory.
refresh_accounts() {
    [ -f "$accounts" ] || return 0
    local stamp
    stamp=$(stat -c %Y.%s "$accounts")
    [ "$stamp" != "${accounts_stamp:-}" ] || return 0
    accounts_stamp=$stamp
    /usr/bin/python3 - "$accounts" "$dir/verify/accounts.new" <<'PY'
import sqlite3, sys, urllib.parse
source = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(sys.argv[1]), uri=True)
copy = sqlite3.connect(sys.argv[2])
source.backup(copy)
copy.close()
source.close()
PY
    chgrp nogroup "$dir/verify/accounts.new"
    chmod 0640 "$dir/verify/accounts.new"
    mv -f "$dir/verify/accounts.new" "$dir/verify/accounts.sqlite3"
}

start_server() {
    ip netns add "$namespace"
    namespace_made=1
    ip link add "$host_veth" type veth peer name "$server_veth" netns "$namespace"
    ip addr add "$host_address/30" dev "$host_veth"
    ip link set "$host_veth" up
    ip -n "$namespace" addr add "$server_address/30" dev "$server_veth"
    ip -n "$namespace" link set "$server_veth" up
    ip -n "$namespace" link set lo up

    # After the drop, openvpn runs the check as nobody: it may pass through this directory (made 0711
    # by the server's script) into the check's own (root:nogroup 0750); other users find nothing to
    # list or read.
    mkdir -m 0750 "$dir/verify"
    chgrp nogroup "$dir/verify"
    install -m 0640 -g nogroup "$root/tools/standin_service/openvpn_verify.py" "$dir/verify/openvpn_verify.py"
    printf '#!/bin/sh\nexec /usr/bin/python3 %q %q "$1"\n' "$dir/verify/openvpn_verify.py" \
        "$dir/verify/accounts.sqlite3" >"$dir/verify/verify.sh"
    chgrp nogroup "$dir/verify/verify.sh"
    chmod 0750 "$dir/verify/verify.sh"
    refresh_accounts
    "$root/tools/demo-openvpn-server.sh" "$dir" "$namespace" "$server_address" "$tunnel_network" \
        "$dir/verify/verify.sh" "data-ciphers AES-256-GCM:AES-128-GCM" >"$dir/server.log" 2>&1 &
    server_pid=$!
    if ! wait_for "$dir/server.log" "Initialization Sequence Completed" "$server_pid" 20; then
        cat "$dir/server.log" >&2
        echo "demo-vpn: the demo OpenVPN server did not start" >&2
        exit 1
    fi
    /usr/bin/python3 - "$server_address" "$port" "$dir/ca.crt" "$tunnel_address" <<'PY'
import json, sys
address, port, ca, tunnel = sys.argv[1:]
with open(ca, encoding="ascii") as f:
    pem = f.read()
print("demo server: " + json.dumps({"address": address, "port": int(port), "proto": "udp", "ca": pem,
                                    "tunnel_address": tunnel}), flush=True)
PY
}

start_daemon() {
    # Its own directories first: options after -- that name others come later and win.
    mkdir -m 0700 "$dir/run" "$dir/state" "$dir/log"
    # The socket directory too: a client finds the daemon at the shared name in /tmp.
    arguments=(--run-directory "$dir/run" --state-directory "$dir/state" --log-directory "$dir/log"
        --socket-directory "$dir/socket")
    [ -z "$client_user" ] || arguments+=(--client-user "$client_user")
    arguments+=(${daemon_options[@]+"${daemon_options[@]}"})
    make_ready_pipe "$dir/ready"
    "$daemon_program" "${arguments[@]}" --ready-fd 3 3>"$dir/ready" >"$dir/daemon.log" 2>&1 &
    daemon_pid=$!
    if wait_ready "$dir/ready" 20; then
        echo "daemon: started"
    else
        wait "$daemon_pid" 2>/dev/null || true
        daemon_pid=''
        echo "daemon: not started ($(tail -n 1 "$dir/daemon.log"))"
    fi
}

[ "$server" = 0 ] || start_server
[ -z "$daemon_program" ] || start_daemon
echo ready

# Until whoever started this closes its end; meanwhile the server's copy of the accounts follows
# the stand-in's (new registrations).
while true; do
    status=0
    IFS= read -r -t 1 _ || status=$?
    [ "$status" -ne 0 ] || continue
    # read's status above 128 is its time-out; anything else is the end of the input.
    [ "$status" -gt 128 ] || break
    [ "$server" = 0 ] || refresh_accounts
done
