#!/bin/bash
# The staged install holds exactly the program and its lower-case command,
# its tune, the desktop entry, the AppStream file, the icons, the manual page
# under both names, the copyright and the changelog, and each is the kind of
# file it claims to be.
# usage: files.sh STAGE_DIR
set -euo pipefail
stage=$1
cd "$stage"

expected="./usr/bin/Tarvik
./usr/bin/tarvik
./usr/libexec/tarvik/tarvik-tune
./usr/share/applications/org.example.tarvik.desktop
./usr/share/doc/tarvik/changelog.gz
./usr/share/doc/tarvik/copyright
./usr/share/icons/hicolor/128x128/apps/tarvik.png
./usr/share/icons/hicolor/32x32/apps/tarvik.png
./usr/share/icons/hicolor/48x48/apps/tarvik.png
./usr/share/icons/hicolor/scalable/apps/tarvik.svg
./usr/share/man/man1/Tarvik.1.gz
./usr/share/man/man1/tarvik.1.gz
./usr/share/metainfo/org.example.tarvik.metainfo.xml
./usr/share/tarvik/muza.mid"

actual=$(find . \( -type f -o -type l \) | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    echo "the staged install differs from the expected files (- expected, + installed):"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

status=0
expect_kind() {
    local path=$1 pattern=$2 kind
    kind=$(file -b "$path")
    if ! [[ $kind =~ $pattern ]]; then
        echo "$path: expected /$pattern/, file says: $kind"
        status=1
    fi
}
expect_kind usr/bin/Tarvik '^ELF .* executable'
expect_kind usr/libexec/tarvik/tarvik-tune '^ELF .* executable'
expect_kind usr/share/tarvik/muza.mid '^Standard MIDI data'
for size in 32 48 128; do
    expect_kind usr/share/icons/hicolor/${size}x${size}/apps/tarvik.png "^PNG image data, $size x $size,"
done
expect_kind usr/share/icons/hicolor/scalable/apps/tarvik.svg '^SVG Scalable Vector Graphics image'
# Compressed as Debian wants them: the most, and without the file name and
# time that would come right after "data," and make each build's bytes differ.
for compressed in usr/share/doc/tarvik/changelog.gz usr/share/man/man1/Tarvik.1.gz; do
    expect_kind "$compressed" '^gzip compressed data, max compression, from Unix'
done
expect_kind usr/share/doc/tarvik/copyright 'text'

for program in usr/bin/Tarvik usr/libexec/tarvik/tarvik-tune; do
    if ! [ -x "$program" ]; then
        echo "$program is not executable"
        status=1
    fi
done
# The lower-case names are links beside what they name: the program forms
# its title from the file that it really is.
expect_link() {
    local link=$1 target=$2
    if ! [ -L "$link" ] || [ "$(readlink "$link")" != "$target" ]; then
        echo "$link: expected a link to $target, found: $(ls -l "$link" 2>&1)"
        status=1
    fi
}
expect_link usr/bin/tarvik Tarvik
expect_link usr/share/man/man1/tarvik.1.gz Tarvik.1.gz
for data in usr/share/applications/* usr/share/metainfo/* usr/share/tarvik/* usr/share/icons/hicolor/*/apps/* \
    usr/share/doc/tarvik/* usr/share/man/man1/Tarvik.1.gz; do
    if [ "$(stat -c %a "$data")" != 644 ]; then
        echo "$data: mode $(stat -c %a "$data"), expected 644"
        status=1
    fi
done
exit $status
