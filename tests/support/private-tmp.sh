#!/bin/sh
# Runs COMMAND with an empty /tmp (and with --var-log an empty /var/log, with --run an empty /run),
# so that the fixed names the client and the daemon use there meet no other run. Call it inside a
# private mount namespace (unshare --mount --propagation private): the mounts end with the namespace.
# With --run, LUMENHARBOR_PRIVATE_RUN=1 tells COMMAND that the daemon's own places are its to use.
#
#   private-tmp.sh [--var-log] [--run] [--keep DIR]... -- COMMAND [ARGUMENT]...
#
# A --keep directory that lives under /tmp and exists (a checkout, a build tree, a test's work directory) is
# mounted back at its place, so that a tree cloned into /tmp runs as well as one elsewhere.
set -eu

var_log=false
run=false
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
        --var-log) var_log=true ;;
        --run) run=true ;;
        --keep) keep="$keep
$(readlink -f "$2")"; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
    shift
done

under_tmp=$(printf '%s\n' "$keep" | grep '^/tmp/' || true)
if [ -n "$under_tmp" ]; then
    # The old /tmp stays reachable under /mnt (in this namespace only) while the new one is made.
    mount --bind /tmp /mnt
fi
mount -t tmpfs -o mode=1777 tmpfs /tmp
if [ -n "$under_tmp" ]; then
    printf '%s\n' "$under_tmp" | while IFS= read -r dir; do
        [ -d "/mnt/${dir#/tmp/}" ] || continue
        mkdir -p "$dir"
        mount --bind "/mnt/${dir#/tmp/}" "$dir"
    done
    umount -l /mnt
fi
if $var_log; then
    mount -t tmpfs -o mode=0755 tmpfs /var/log
fi
if $run; then
    mount -t tmpfs -o mode=0755 tmpfs /run
    export LUMENHARBOR_PRIVATE_RUN=1
fi
exec "$@"
