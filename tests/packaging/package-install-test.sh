#!/usr/bin/env bash
# Builds the Debian packages from the build tree, installs them with apt, checks what they put on
# the machine, runs the installed daemon and client against the stand-in, then removes and purges
# them and checks that nothing of theirs is left.
#
#   package-install-test.sh SOURCE BUILD
#
# Root only (exit 77 otherwise, or where a package of the product is installed). This half builds and
# checks the packages and undoes what the packages change on the machine itself (files, the group,
# systemd's enablement links, /var/lib/lumenharbord), however the test ends;
# package-install-inner.sh installs, runs, removes and purges them in a mount and network namespace
# of its own: a private /tmp (the daemon's socket, the display), a private /var/log (the product's
# logs, apt's own), and a network with only loopback, where the daemon's kill-switch table and the
# maintainer scripts' removal of it never touch the machine's.
set -euo pipefail
source_dir=$(realpath "$1")
build=$(realpath "$2")
# shellcheck source=tools/process-support.sh
. "$source_dir/tools/process-support.sh"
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

[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli systemd-analyze systemd-sysusers \
    unshare nft Xvfb; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
# An installed product (or one removed but not purged) is the machine's, not this test's to replace.
for package in lumenharbor lumenharbord; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    case $status in
    '' | not-installed) ;;
    *) skip "the package $package is $status on this machine" ;;
    esac
done
unshare --mount --net true 2>/dev/null || skip "mount and network namespaces cannot be created here"

work=$(mktemp -d /var/tmp/lumenharbor-package-test.XXXXXX)
group_existed=0
getent group "$group" >/dev/null && group_existed=1
# Without the package, a state directory is what a daemon run by hand left (an older run command's
# daemon left an empty one): set aside for the test and put back afterwards.
leftover=''
if [ -e "$state_dir" ] || [ -L "$state_dir" ]; then
    leftover=$work/leftover-state
    mv "$state_dir" "$leftover"
    echo "$state_dir is a leftover of a daemon run without the package: set aside until the test ends"
fi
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
    [ -z "$leftover" ] || mv "$leftover" "$state_dir"
    if [ "$group_existed" = 0 ] && getent group "$group" >/dev/null; then
        groupdel "$group" || true
    fi
    rm -rf "$work"
}
on_exit cleanup

started=$SECONDS
"$source_dir/tools/make-packages.sh" "$build" "$work/packages" >"$work/make-packages.log" 2>&1 \
    || { cat "$work/make-packages.log"; fail "tools/make-packages.sh"; }
echo "packages built in $((SECONDS - started)) s"
lintian --fail-on error,warning "$work/packages"/*.deb || fail "lintian reports errors"

unshare --mount --net --propagation private -- "$source_dir/tests/support/private-tmp.sh" --var-log \
    --keep "$source_dir" --keep "$build" --keep "$work" -- \
    "$source_dir/tests/packaging/package-install-inner.sh" "$source_dir" "$work"
# The group stays after a purge, as Debian's system groups do; the trap removes it when the test
# made it.
getent group "$group" >/dev/null || fail "the purge removed the group $group"
echo "package test passed in $((SECONDS - started)) s"
