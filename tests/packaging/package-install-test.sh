#!/usr/bin/env bash
# Builds the Debian packages from the build tree, installs them with apt, checks what they put on
# the machine, runs the installed daemon and client against the stand-in, then removes and purges
# them and checks that nothing of theirs is left.
#
#   package-install-test.sh SOURCE BUILD
#
# Root only (exit 77 otherwise, or where a package of the product is already installed). Everything
# that runs does so in a mount and network namespace of its own: a private /tmp (the daemon's
# socket, the display), a private /var/log (the product's logs, apt's own), and a network with only
# loopback, where the maintainer scripts may delete a kill-switch table without touching the
# machine's. What the packages change on the machine itself (files, the group, systemd's enablement
# links, /var/lib/lumenharbord) is undone by the trap, however the test ends.
set -euo pipefail
source_dir=$(realpath "$1")
build=$(realpath "$2")
skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

state_dir=/var/lib/lumenharbord
group=lumenharbor

if [ "${LUMENHARBOR_PACKAGE_TEST_INNER:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
    for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli systemd-analyze unshare nft Xvfb; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
    for package in lumenharbor lumenharbord; do
        if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
            skip "the package $package is installed on this machine"
        fi
    done
    [ ! -e "$state_dir" ] || skip "$state_dir exists: a daemon of the product has run here"
    unshare --mount --net true 2>/dev/null || skip "mount and network namespaces cannot be created here"

    work=$(mktemp -d /var/tmp/lumenharbor-package-test.XXXXXX)
    group_existed=0
    getent group "$group" >/dev/null && group_existed=1
    cleanup() {
        local package
        for package in lumenharbor lumenharbord; do
            if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv 'not-installed'; then
                echo "cleanup: purging $package" >&2
                # In a network of its own, like the test, so that no table of the machine is touched.
                unshare --net -- dpkg --purge "$package" >/dev/null 2>&1 || true
            fi
        done
        rm -rf "$state_dir"
        if [ "$group_existed" = 0 ] && getent group "$group" >/dev/null; then
            groupdel "$group" || true
        fi
        rm -rf "$work"
    }
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    started=$SECONDS
    "$source_dir/tools/make-packages.sh" "$build" "$work/packages" >"$work/make-packages.log" 2>&1 \
        || { cat "$work/make-packages.log"; fail "tools/make-packages.sh"; }
    echo "packages built in $((SECONDS - started)) s"
    lintian --fail-on error,warning "$work/packages"/*.deb \
        || fail "lintian reports errors"

    LUMENHARBOR_PACKAGE_TEST_INNER=1 LUMENHARBOR_PACKAGE_TEST_WORK=$work \
        unshare --mount --net --propagation private -- "$source_dir/tests/support/private-tmp.sh" --var-log \
            --keep "$source_dir" --keep "$build" --keep "$work" -- "$0" "$source_dir" "$build"
    # The group stays after a purge, as Debian's system groups do; the trap removes it when the test
    # made it.
    getent group "$group" >/dev/null || fail "the purge removed the group $group"
    echo "package test passed in $((SECONDS - started)) s"
    exit 0
fi

# Inside the namespaces, with /tmp and /var/log of their own.
work=$LUMENHARBOR_PACKAGE_TEST_WORK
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
trap stop_children EXIT

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
}

# Waits until FILE has a line containing TEXT; fails after SECONDS.
wait_for_line() {
    local file=$1 text=$2 seconds=$3 what=$4
    local deadline=$((SECONDS + seconds))
    until grep -qF -- "$text" "$file" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || { cat "$file" >&2; fail "$what: no line with '$text'"; }
        sleep 0.2
    done
}

apt_get install "$work"/packages/lumenharbor_*.deb "$work"/packages/lumenharbord_*.deb >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "apt-get install"; }

app=com.lumenharbor.lumenharbor
client_files=(/usr/bin/lumenharbor /usr/share/man/man1/lumenharbor.1.gz "/usr/share/applications/$app.desktop" "/usr/share/metainfo/$app.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app.svg")
for size in 16 22 24 32 48 64 128 256 512; do
    client_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
daemon_files=(/usr/sbin/lumenharbord /usr/share/man/man8/lumenharbord.8.gz /lib/systemd/system/lumenharbord.service /usr/lib/sysusers.d/lumenharbor.conf)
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
verify=$(systemd-analyze verify /lib/systemd/system/lumenharbord.service 2>&1) || {
    echo "$verify"
    fail "systemd-analyze verify"
}
if grep -F lumenharbord.service <<<"$verify"; then
    fail "systemd-analyze finds fault with the installed unit"
fi
# Before the network, so that a recorded kill switch blocks again before anything leaves at boot.
grep -qx 'Before=network-pre.target' /lib/systemd/system/lumenharbord.service \
    || fail "the installed unit is not ordered before network-pre.target"
grep -qx 'Wants=network-pre.target' /lib/systemd/system/lumenharbord.service \
    || fail "the installed unit does not pull in network-pre.target"
grep -E '^After=.*network\.target' /lib/systemd/system/lumenharbord.service \
    && fail "the installed unit waits for the network"
getent group "$group" >/dev/null || fail "the package did not create the group $group"
[ -L /etc/systemd/system/multi-user.target.wants/lumenharbord.service ] || fail "the unit is not enabled"
[ -d /var/log/Lumenharbor ] || fail "no log directory /var/log/Lumenharbor"

# The installed daemon, started by hand (no systemd here), with the OpenVPN engine.
mkdir -m 0700 "$work/run"
/usr/sbin/lumenharbord --run-directory "$work/run" >"$work/daemon.log" 2>&1 &
daemon=$!
children+=("$daemon")
wait_for_line "$work/daemon.log" "Started with the OpenVPN engine" 20 "the installed daemon"

"$source_dir/tools/standin" --port 0 --state-dir "$work/standin" >"$work/standin.out" 2>"$work/standin.log" &
children+=("$!")
wait_for_line "$work/standin.out" "website: " 30 "the stand-in"
url() { sed -n "s/^$1: //p" "$work/standin.out"; }

# The installed client on a virtual display, as a user of the desktop entry would start it.
mkdir -p "$work/home"
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_RUNTIME_DIR="$work/home/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    LUMENHARBOR_ACCOUNT_API="$(url "account api")" LUMENHARBOR_PLATFORM_API="$(url "platform api")" \
    LUMENHARBOR_WEBSITE="$(url website)" LUMENHARBOR_CA_CERTS="$work/standin/ca.pem" \
    /usr/bin/python3 "$source_dir/tests/support/run-with-xvfb.py" -- \
    "$(sed -n 's/^Exec=//p' "/usr/share/applications/$app.desktop")" >"$work/client.log" 2>&1 &
client=$!
children=("$client" "${children[@]}")
wait_for_line "$work/client.log" "Protocol version 2.21.0" 60 "the installed client"
echo "the installed client talks to the installed daemon"
kill -TERM "$client"
wait "$client" 2>/dev/null || true
children=("${children[@]:1}")

# A kill switch left on and the state recorded about it, as a daemon that keeps it across a stop
# would leave them (in this test's own network namespace).
nft add table inet lumenharbor_killswitch
mkdir -p "$state_dir"
echo '{}' >"$state_dir/killswitch.json"

# Removing stops the daemon, whoever started it, and takes the table and its state with it.
apt_get remove lumenharbor lumenharbord >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
kill -0 "$daemon" 2>/dev/null && fail "the daemon still runs after the package's removal"
[ ! -e /tmp/com.lumenharbor.lumenharbord ] || fail "the daemon's socket is left"
nft list table inet lumenharbor_killswitch >/dev/null 2>&1 && fail "the kill-switch table is left"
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
