#!/usr/bin/env bash
# Refreshes the .ts catalogues from C++, QML and .mjs sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for ts in vpnclient/translations/*.ts; do
    lupdate -no-obsolete -locations none -extensions cpp,h,qml,mjs,js vpnclient -ts "$ts"
done
for ts in vpnlibrary/translations/*.ts; do
    lupdate -no-obsolete -locations none -extensions cpp,h vpnlibrary -ts "$ts"
done
