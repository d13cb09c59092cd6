#!/bin/bash
# The Debian package builds from this tree, is called tarvik, depends on the
# libraries the program links, on FluidSynth (which it loads) and on a General
# MIDI sound bank, recommends Qt's Wayland plugin, names as its maintainer the
# address that the About window shows, and holds the same files as the staged
# install.
# usage: package.sh CPACK BUILD_DIR STAGE_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
cpack=$1 build=$2 stage=$3 work=$4 source=$5

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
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
for needed in libqt6widgets6 libfluidsynth3 libc6 'timgm6mb-soundfont | fluid-soundfont-gm'; do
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

in_package=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
in_stage=$(cd "$stage" && find . \( -type f -o -type l \) | LC_ALL=C sort)
if [ "$in_package" != "$in_stage" ]; then
    echo "the package's files differ from the staged install (- staged, + package):"
    diff <(echo "$in_stage") <(echo "$in_package") || true
    status=1
fi
exit $status
