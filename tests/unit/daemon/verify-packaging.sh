#!/bin/sh
# Checks the daemon's systemd unit with systemd's own tools: verify-packaging.sh UNIT SYSUSERS GROUP.
# The unit must load without a complaint (systemd only warns about a setting it ignores) and start
# before the network, and the sysusers.d entry must create GROUP. Exits 77 (skipped) where systemd's
# tools are missing.
set -eu
unit=$1
sysusers=$(realpath "$2")
group=$3

if ! command -v systemd-analyze >/dev/null 2>&1 || ! command -v systemd-sysusers >/dev/null 2>&1; then
    echo "systemd-analyze or systemd-sysusers is not installed: skipped"
    exit 77
fi

status=0
if ! output=$(systemd-analyze verify "$unit" 2>&1); then
    status=1
fi
# Warnings about the unit name its file; other units of the machine are not ours to judge.
complaints=$(printf '%s\n' "$output" | grep -F "$(basename "$unit")" || true)
if [ "$status" -ne 0 ] || [ -n "$complaints" ]; then
    printf '%s\n' "$output" >&2
    echo "systemd-analyze verify finds fault with $unit" >&2
    exit 1
fi

# Started before any network is configured, and never waiting for one: a kill switch left on blocks
# again before anything leaves at boot. Read from the dependencies systemd itself resolved for the
# unit (its debug dump), defaults and drop-ins included, not from the file's text.
name=$(basename "$unit")
dependencies=$(SYSTEMD_LOG_LEVEL=debug systemd-analyze verify "$unit" 2>&1 \
    | sed -n "/-> Unit $name:/,/Command Line/p" | grep -E '^[[:space:]]+(After|Before|Wants|Requires|BindsTo):' \
    | sed -E 's/^[[:space:]]+//; s/ \(.*\)$//' || true)
echo "systemd-analyze resolves $name to:"
printf '%s\n' "$dependencies" | sed 's/^/    /'
printf '%s\n' "$dependencies" | grep -qx 'Before: network-pre.target' \
    || { echo "$unit is not ordered before network-pre.target" >&2; exit 1; }
printf '%s\n' "$dependencies" | grep -qx 'Wants: network-pre.target' \
    || { echo "$unit does not pull in network-pre.target" >&2; exit 1; }
if printf '%s\n' "$dependencies" | grep -E '^(After|Requires|Wants|BindsTo): network(-online)?\.target$'; then
    echo "$unit waits for the network" >&2
    exit 1
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/etc"
if ! output=$(systemd-sysusers --dry-run --root="$root" "$sysusers" 2>&1); then
    printf '%s\n' "$output" >&2
    exit 1
fi
if ! printf '%s\n' "$output" | grep -qF "Creating group '$group'"; then
    printf '%s\n' "$output" >&2
    echo "$sysusers does not create the group $group" >&2
    exit 1
fi
echo "$unit and $sysusers pass systemd's checks"
