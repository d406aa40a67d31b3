#!/bin/sh
# Fails when the daemon program, or any library it loads, needs a Qt GUI module:
# links-no-gui.sh PROGRAM. ldd lists the whole tree of libraries the loader would map.
set -eu
program=$1
libraries=$(ldd "$program")
if printf '%s\n' "$libraries" | grep -E 'libQt5(Gui|Widgets|Quick|QuickControls2|QuickTemplates2|Qml|OpenGL|Svg)'; then
    echo "$program loads a Qt GUI module (above)" >&2
    exit 1
fi
if ! printf '%s\n' "$libraries" | grep -q 'libQt5Core'; then
    echo "ldd did not list Qt Core for $program: cannot tell what it loads" >&2
    printf '%s\n' "$libraries" >&2
    exit 1
fi
echo "$program loads no Qt GUI module"
