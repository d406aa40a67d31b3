#!/usr/bin/env bash
# The half of package-install-test.sh that runs inside its namespaces (a private /tmp and /var/log,
# a network with only loopback): installs the packages of WORK/packages with apt, checks what they
# put on the machine, runs the installed daemon and client against the stand-in, then removes and
# purges them and checks that nothing of theirs is left.
#
#   package-install-inner.sh SOURCE WORK
set -euo pipefail
source_dir=$1
work=$2
# shellcheck source=tools/process-support.sh
. "$source_dir/tools/process-support.sh"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

state_dir=/var/lib/lumenharbord
group=lumenharbor
mkdir -p /var/log/apt
ip link set lo up

children=()
stop_children() {
    local pid
    for pid in "${children[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    children=()
}
on_exit stop_children

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
}

apt_get install "$work"/packages/lumenharbor_*.deb "$work"/packages/lumenharbord_*.deb >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "apt-get install"; }

app=com.lumenharbor.lumenharbor
client_files=(/usr/bin/lumenharbor /usr/share/man/man1/lumenharbor.1.gz "/usr/share/applications/$app.desktop"
    "/usr/share/metainfo/$app.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$app.svg")
for size in 16 22 24 32 48 64 128 256 512; do
    client_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
unit=/lib/systemd/system/lumenharbord.service
sysusers=/usr/lib/sysusers.d/lumenharbor.conf
daemon_files=(/usr/sbin/lumenharbord /usr/share/man/man8/lumenharbord.8.gz "$unit" "$sysusers")
check_listed() {
    local package=$1 file
    shift
    local listing
    listing=$(dpkg -L "$package")
    for file in "$@"; do
        grep -qxF -- "$file" <<<"$listing" || fail "dpkg -L $package does not list $file"
        [ -e "$file" ] || fail "$file is listed but not installed"
    done
}
check_listed lumenharbor "${client_files[@]}"
check_listed lumenharbord "${daemon_files[@]}"

desktop-file-validate "/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
# The installed unit and sysusers.d entry pass the checks the build tree's pass.
"$source_dir/tests/unit/daemon/verify-packaging.sh" "$unit" "$sysusers" "$group" \
    || fail "the installed unit or sysusers.d entry"
getent group "$group" >/dev/null || fail "the package did not create the group $group"
[ -L /etc/systemd/system/multi-user.target.wants/lumenharbord.service ] || fail "the unit is not enabled"
[ -d /var/log/Lumenharbor ] || fail "no log directory /var/log/Lumenharbor"

# The kill switch recorded on, as a daemon that keeps it across a stop leaves it: the installed
# daemon applies its table before it serves anyone (in this test's own network namespace).
install -d -m 0700 "$state_dir"
printf '{"enabled": true, "apiAddresses": []}\n' >"$state_dir/killswitch.json"
chmod 0600 "$state_dir/killswitch.json"

# The machine's control groups are not the test's: a sysfs of this namespace's own hides them (as
# `ip netns exec` does), so the installed daemon finds no hierarchy to put excluded applications in,
# says so, and serves all the same.
umount -l /sys
mount -t sysfs sysfs /sys

# The installed daemon, started by hand (no systemd here), with the OpenVPN engine. Its socket
# directory is the test's (/run is the machine's); the installed client, finding none in
# /run/lumenharbor, reaches it at the name in /tmp, as a client meets an earlier daemon.
mkdir -m 0700 "$work/run"
make_ready_pipe "$work/ready"
/usr/sbin/lumenharbord --run-directory "$work/run" --socket-directory "$work/socket" --ready-fd 3 3>"$work/ready" >"$work/daemon.log" 2>&1 &
daemon=$!
children+=("$daemon")
wait_ready "$work/ready" 20 || { cat "$work/daemon.log" >&2; fail "the installed daemon did not start"; }
[ -n "$(nft list tables)" ] || fail "the installed daemon did not apply the recorded kill switch"
grep -q "Applications cannot run outside the tunnel" "$work/daemon.log" \
    || fail "the installed daemon did not say why applications cannot run outside the tunnel"

"$source_dir/tools/standin" --port 0 --state-dir "$work/standin" --env-file "$work/standin.env" \
    >/dev/null 2>"$work/standin.log" &
children+=("$!")
wait_for_file "$work/standin.env" "$!" 30 || { cat "$work/standin.log" >&2; fail "the stand-in did not start"; }

# The installed client on a virtual display, as a user of the desktop entry would start it.
mkdir -p "$work/home"
(
    set -a
    . "$work/standin.env"
    exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        XDG_RUNTIME_DIR="$work/home/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        /usr/bin/python3 "$source_dir/tests/support/run-with-xvfb.py" -- \
        "$(sed -n 's/^Exec=//p' "/usr/share/applications/$app.desktop")"
) >"$work/client.log" 2>&1 &
client=$!
children=("$client" "${children[@]}")
wait_for "$work/client.log" "Protocol version 2.21.0" "$client" 60 \
    || { cat "$work/client.log" >&2; fail "the installed client did not reach the installed daemon"; }
echo "the installed client talks to the installed daemon"
kill -TERM "$client"
wait "$client" 2>/dev/null || true
children=("${children[@]:1}")

# Removing stops the daemon, whoever started it, and takes the table and its state with it.
apt_get remove lumenharbor lumenharbord >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
kill -0 "$daemon" 2>/dev/null && fail "the daemon still runs after the package's removal"
[ ! -e /tmp/com.lumenharbor.lumenharbord ] || fail "the daemon's socket is left"
[ ! -e "$work/socket/lumenharbord" ] || fail "the daemon's socket is left in its directory"
[ -z "$(nft list tables)" ] || fail "the kill-switch table is left: $(nft list tables)"
[ ! -e "$state_dir" ] || fail "$state_dir is left after the removal"
[ -d /var/log/Lumenharbor ] || fail "the removal (not a purge) took the logs"
for file in "${client_files[@]}" "${daemon_files[@]}"; do
    [ ! -e "$file" ] || fail "$file is left after the removal"
done

# The client had nothing to purge and is gone already; dpkg takes both names regardless.
dpkg --purge lumenharbor lumenharbord >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
for package in lumenharbor lumenharbord; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv 'not-installed'; then
        fail "$package is still known to dpkg after the purge"
    fi
done
[ ! -e /var/log/Lumenharbor ] || fail "the purge left the logs"
[ ! -e /etc/systemd/system/multi-user.target.wants/lumenharbord.service ] || fail "the enablement link is left"
[ ! -e /var/lib/systemd/deb-systemd-helper-enabled/lumenharbord.service.dsh-also ] \
    || fail "systemd's enablement record is left"
echo "installed, run, removed and purged"
