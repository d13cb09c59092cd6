#!/bin/bash
# The desktop's icons are drawn at build time by the icon's drawing program;
# the window icon is its 26 x 32 drawing, kept in resources/. They are the
# same picture only while the kept file is what the program draws now.
# usage: icon.sh MAIN_PICTURES SOURCE_DIR WORK_DIR
set -euo pipefail
draw=$1 source=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
QT_QPA_PLATFORM=offscreen "$draw" --icon 26x32 "$work/window-icon.png"
differing=$(compare -metric AE "$work/window-icon.png" "$source/resources/Tarvik-icon.png" null: 2>&1) || true
if [ "$differing" != 0 ]; then
    echo "resources/Tarvik-icon.png is not what the drawing program draws now ($differing pixels differ);"
    echo "draw it again: main_pictures resources"
    exit 1
fi
