#!/usr/bin/env bash
# Converts the 4:3 country flags of the npm package flag-icons (MIT) into the PNGs under
# provider/flags/ and writes provider/flags.qrc, which lists them as "/flags/<code>.png".
# Run it to update the flags and commit the result: the build needs neither npm nor a converter.
# Needs npm and rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
version=${FLAG_ICONS_VERSION:-7.5.0}
width=48
height=36
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/provider/flags"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && npm pack --silent "flag-icons@$version" > /dev/null && tar xzf "flag-icons-$version.tgz")
package="$tmp/package"

mkdir -p "$out"
find "$out" -name '*.png' ! -name 'undefined.png' -delete
for source in "$package"/flags/4x3/*.svg; do
    code=$(basename "$source" .svg)
    rsvg-convert --width $width --height $height -o "$out/$code.png" "$source"
done
cp "$package/LICENSE" "$out/LICENSE.flag-icons"

{
    echo '<RCC>'
    echo '    <qresource prefix="/flags">'
    for png in $(cd "$out" && ls *.png | LC_ALL=C sort); do
        echo "        <file alias=\"$png\">flags/$png</file>"
    done
    echo '    </qresource>'
    echo '</RCC>'
} > "$root/provider/flags.qrc"
echo "$(ls "$out"/*.png | wc -l) flags, $(du -sh "$out" | cut -f1)"
