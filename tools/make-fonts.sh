#!/usr/bin/env bash
# Builds the TrueType fonts under provider/fonts/ from the OFL-licensed npm packages
# @fontsource/roboto-condensed and @fontsource/cairo. Those ship one WOFF file per script subset;
# this joins the subsets a font needs into one .ttf, the format Qt loads on every desktop.
# Run it to update the fonts and commit the result. Needs npm and Debian's fonttools.
set -euo pipefail
version=${FONTSOURCE_VERSION:-5.3.0}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/provider/fonts"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for package in roboto-condensed cairo; do
    mkdir -p "$tmp/$package"
    (cd "$tmp/$package" && npm pack --silent "@fontsource/$package@$version" > /dev/null \
        && tar xzf ./*.tgz)
done

# merge OUTPUT INPUT...: WOFF subsets of one font into one TrueType file.
merge() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

output, *inputs = sys.argv[1:]
parts = []
for index, path in enumerate(inputs):
    font = TTFont(path)
    font.flavor = None
    part = f"{output}.part{index}.ttf"
    font.save(part)
    parts.append(part)
Merger().merge(parts).save(output)
PY
    rm -f "$1".part*.ttf
}

mkdir -p "$out"
files="$tmp/roboto-condensed/package/files"
for weight in 400:Regular 700:Bold; do
    merge "$out/RobotoCondensed-${weight#*:}.ttf" \
        "$files"/roboto-condensed-{latin,latin-ext,cyrillic,cyrillic-ext,greek}-${weight%:*}-normal.woff
done
files="$tmp/cairo/package/files"
for weight in 400:Regular 700:Bold; do
    merge "$out/Cairo-${weight#*:}.ttf" "$files"/cairo-{arabic,latin,latin-ext}-${weight%:*}-normal.woff
done
cp "$tmp/roboto-condensed/package/LICENSE" "$out/OFL.RobotoCondensed.txt"
cp "$tmp/cairo/package/LICENSE" "$out/OFL.Cairo.txt"
ls -la "$out"
