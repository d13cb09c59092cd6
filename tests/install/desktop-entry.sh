#!/bin/bash
# The installed desktop entry is valid, is the one that the AppStream file
# launches, and what it names (the program to run, the icon to show) is
# installed beside it.
# usage: desktop-entry.sh STAGE_DIR
set -euo pipefail
stage=$1
entry=$stage/usr/share/applications/org.example.tarvik.desktop

# Warnings count as failures: only the hints are left out.
report=$(desktop-file-validate --no-hints "$entry" 2>&1) || true
if [ -n "$report" ]; then
    echo "desktop-file-validate: $report"
    exit 1
fi

key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$entry"
}
status=0
launched=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
    "$stage"/usr/share/metainfo/*.metainfo.xml)
if [ "$launched" != "$(basename "$entry")" ]; then
    echo "the AppStream file launches '$launched', the desktop entry is $(basename "$entry")"
    status=1
fi
program=$(key Exec | cut -d' ' -f1)
if ! [ -x "$stage/usr/bin/$program" ]; then
    echo "Exec names '$program', which is not installed in bin/"
    status=1
fi
icon=$(key Icon)
for size in 32x32 48x48 128x128; do
    if ! [ -f "$stage/usr/share/icons/hicolor/$size/apps/$icon.png" ]; then
        echo "Icon names '$icon', which has no $size picture in the hicolor theme"
        status=1
    fi
done
if ! [ -f "$stage/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]; then
    echo "Icon names '$icon', which has no scalable picture in the hicolor theme"
    status=1
fi
exit $status
