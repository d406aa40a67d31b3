#!/usr/bin/env bash
# Renders the product's drawn images (provider/svg/*.svg) into the PNGs under provider/ that the
# resources list. Run it after changing a drawing and commit the PNGs: the build itself needs no
# conversion tool. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg="$root/provider/svg"
out="$root/provider"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

white="#FFFFFF"
ink="#0E2A47"    # dark text and icons on the white screens
accent="#2469C3"

# render SOURCE OUTPUT WIDTH HEIGHT [STROKE-COLOUR [FILL-COLOUR]]
render() {
    local source="$svg/$1" target="$out/$2" width=$3 height=$4
    local stroke=${5:-$white} fill=${6:-none}
    mkdir -p "$(dirname "$target")"
    sed -e "s/@C@/$stroke/g" -e "s/@F@/$fill/g" "$source" > "$tmp/image.svg"
    rsvg-convert --width "$width" --height "$height" --keep-aspect-ratio -o "$target" "$tmp/image.svg"
}

# The application icon in the sizes desktops ask for; the window icon is the 256 px one.
for size in 16 22 24 32 48 64 128 256 512; do
    render app-icon.svg "icons/app/$size.png" "$size" "$size"
done
cp "$out/icons/app/256.png" "$out/images/common-icon.png"

render tray-red.svg icons/ico-status-linux-red.png 64 64
render tray-green.svg icons/ico-status-linux-green.png 64 64

# Images are drawn at twice their size on screen so that they stay sharp on HiDPI displays.
render logo.svg common/logo.png 68 80
render splash-logo.svg splash/logo.png 320 320
render icon-back.svg common/back.png 48 48
render icon-back.svg common/back-dark.png 48 48 "$ink"
render icon-close.svg common/close.png 48 48
render icon-close.svg common/close-dark.png 48 48 "$ink"
render icon-chevron.svg common/chevron-dark.png 48 48 "$ink"
render icon-apple.svg common/apple.png 48 48 "#000000"
render icon-google.svg common/google.png 48 48 "$accent"

render icon-minimize.svg titlebar/minimize.png 48 48
render icon-minimize.svg titlebar/minimize-dark.png 48 48 "$ink"
render icon-close.svg titlebar/close.png 48 48
render icon-close.svg titlebar/close-dark.png 48 48 "$ink"
render icon-account.svg titlebar/account.png 48 48
render icon-account.svg titlebar/account-dark.png 48 48 "$ink"

render status-idle.svg home/status-idle.png 48 48
render status-connecting.svg home/status-connecting.png 48 48
render status-connected.svg home/status-connected.png 48 48
render button-idle.svg home/button-idle.png 220 220
render button-active.svg home/button-active.png 220 220

render icon-paid.svg configurations/paid.png 32 32

render icon-thumb-up.svg rating/thumb-up.png 64 64 "$accent"
render icon-thumb-up.svg rating/thumb-up-selected.png 64 64 "$accent" "$accent"
render icon-thumb-down.svg rating/thumb-down.png 64 64 "$accent"
render icon-thumb-down.svg rating/thumb-down-selected.png 64 64 "$accent" "$accent"

render flag-undefined.svg flags/undefined.png 48 36
