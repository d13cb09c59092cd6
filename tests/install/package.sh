#!/bin/bash
# The Debian packages build from a copy of this tree's sources with
# dpkg-buildpackage (the tests left out, and not even built: the suite runs
# them), the binary one is called tarvik, depends on the libraries the
# program links, on FluidSynth (which it loads), on Qt's translations and on
# the General MIDI bank it plays on (TimGM6mb), recommends Qt's Wayland
# plugin, names as its maintainer the address that the About window shows,
# and holds the same files as the staged install.
# usage: package.sh SOURCE_DIR STAGE_DIR WORK_DIR
set -euo pipefail
source=$1 stage=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" "$source/packaging/build-package" "$work" >"$work/build.log" 2>&1 || {
    tail -n 80 "$work/build.log"
    exit 1
}
debs=("$work"/tarvik_*.deb)
if [ ${#debs[@]} -ne 1 ] || ! [ -f "${debs[0]}" ]; then
    echo "expected one tarvik_*.deb, found: $(ls "$work")"
    exit 1
fi
deb=${debs[0]}

status=0
package=$(dpkg-deb -f "$deb" Package)
if [ "$package" != tarvik ]; then
    echo "package name: $package"
    status=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
# Each needed item is one whole entry of the comma-separated list.
entries=$(echo "$depends" | sed 's/, */\n/g' | sed 's/ *(.*)//')
for needed in libqt6widgets6 libfluidsynth3 libc6 qt6-translations-l10n timgm6mb-soundfont; do
    if ! grep -qxF "$needed" <<<"$entries"; then
        echo "Depends lacks '$needed': $depends"
        status=1
    fi
done

recommends=$(dpkg-deb -f "$deb" Recommends)
if ! grep -qxF qt6-wayland <<<"$(echo "$recommends" | sed 's/, */\n/g; s/ *(.*)//')"; then
    echo "Recommends lacks qt6-wayland: $recommends"
    status=1
fi

# "Name <address>", the address being the About window's e-mail line.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
about_address=$(sed -n '/<widget class="QLabel" name="Label4">/,/<\/widget>/{s:.*<string>\(.*\)</string>.*:\1:p}' \
    "$source/resources/Unit2.ui")
if ! [[ $maintainer =~ ^[^\<]+\ \<([^\>]+)\>$ ]] || [ "${BASH_REMATCH[1]}" != "$about_address" ]; then
    echo "Maintainer is '$maintainer'; expected a name and the About window's address <$about_address>"
    status=1
fi

# Without tests to run (nocheck), the package's build tree holds none either.
objdirs=("$work"/tarvik-*/obj-*)
if ! [ -d "${objdirs[0]}" ]; then
    echo "no build tree of the package's in $work/tarvik-*"
    status=1
elif built=$(find "${objdirs[0]}" -name 'tst_*' -type f -perm -u+x -print -quit) && [ -n "$built" ]; then
    echo "a build without its tests (nocheck) built them: $built, ..."
    status=1
fi

# Lintian's overrides are the package's own, not the program's installation.
in_package=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $6 !~ "^./usr/share/lintian/" { print $6 }' | LC_ALL=C sort)
in_stage=$(cd "$stage" && find . \( -type f -o -type l \) | LC_ALL=C sort)
if [ "$in_package" != "$in_stage" ]; then
    echo "the package's files differ from the staged install (- staged, + package):"
    diff <(echo "$in_stage") <(echo "$in_package") || true
    status=1
fi
exit $status
