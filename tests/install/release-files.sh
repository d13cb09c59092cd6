#!/bin/bash
# The files that carry the release, written as they are installed
# (cmake/ReleaseFiles.cmake): from the latest entry of the changelog, the
# AppStream file's release and the manual page's date, its day in UTC; an
# entry for another version or another package, or no dpkg-parsechangelog to
# read it with, stops the install before anything is in place.
# usage: release-files.sh CMAKE SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# install CHANGELOG [PATH]: the release files installed under $work/prefix,
# the programs looked for on PATH (the test's own by default).
install() {
    rm -rf "$work/prefix" "$work/release"
    env PATH="${2:-$PATH}" "$cmake" -DTARVIK_CHANGELOG="$1" -DPROJECT_VERSION=1.0 \
        -DTARVIK_HOMEPAGE=https://example.org/tarvik -DTARVIK_SCREENSHOT_URL=https://example.org/tarvik/shot.png \
        -DTARVIK_METAINFO_IN="$source/packaging/org.example.tarvik.metainfo.xml.in" \
        -DTARVIK_METAINFO_NAME=org.example.tarvik.metainfo.xml -DTARVIK_MANPAGE_IN="$source/packaging/Tarvik.1" \
        -DTARVIK_RELEASE_DIR="$work/release" -DTARVIK_METAINFO_DEST=share/metainfo -DTARVIK_MAN_DEST=share/man/man1 \
        -DTARVIK_GZIP="$(command -v gzip)" -DCMAKE_INSTALL_PREFIX="$work/prefix" \
        -P "$source/cmake/ReleaseFiles.cmake" >"$work/install.log" 2>&1
}

# An entry for 1.0 made late on 31 December west of Greenwich: 1 January in UTC.
sed '0,/^ -- /s/^\( -- .*>  \).*$/\1Thu, 31 Dec 2026 23:30:00 -0200/' "$source/debian/changelog" >"$work/changelog"
if install "$work/changelog"; then
    metainfo=$work/prefix/share/metainfo/org.example.tarvik.metainfo.xml
    grep -q '<release version="1.0" date="2027-01-01"/>' "$metainfo" ||
        fail "AppStream release: $(grep '<release ' "$metainfo")"
    date=$(zcat "$work/prefix/share/man/man1/Tarvik.1.gz" | head -n 1)
    [ "$date" = '.TH TARVIK 1 "2027-01-01" "Tarvik 1.0" "User Commands"' ] || fail "manual page: $date"
    [ ! -e "$work/release" ] || fail "the files written meanwhile are left in $work/release"
else
    fail "the install of an entry for 1.0 failed: $(cat "$work/install.log")"
fi

# Another version, another package, no dpkg-dev: each stops with its reason.
sed '1s/(1\.0)/(1.1)/' "$source/debian/changelog" >"$work/changelog-1.1"
sed '1s/^tarvik /other /' "$source/debian/changelog" >"$work/changelog-other"
cp "$work/changelog" "$work/changelog-without-dpkg-dev"
mkdir -p "$work/no-programs"
for entry in "1.1:the latest entry is for version 1.1" "other:the latest entry is not one for tarvik" \
    "without-dpkg-dev:dpkg-parsechangelog (package dpkg-dev) is needed to install"; do
    name=${entry%%:*} reason=${entry#*:}
    if install "$work/changelog-$name" "$([ "$name" != without-dpkg-dev ] || echo "$work/no-programs")"; then
        fail "an entry for $name was installed"
    else
        grep -q "$reason" "$work/install.log" || fail "an entry for $name: $(cat "$work/install.log")"
        [ ! -e "$work/prefix" ] || fail "an entry for $name left files: $(find "$work/prefix")"
    fi
done
exit $status
