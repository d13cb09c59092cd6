#!/bin/bash
# Lintian, with its pedantic checks too, finds no error and no warning in the
# Debian package that install.package built. Every tag it reports is shown.
# usage: lintian.sh PACKAGE_DIR
set -euo pipefail
work=$1

debs=("$work"/tarvik_*.deb)
if [ ${#debs[@]} -ne 1 ] || ! [ -f "${debs[0]}" ]; then
    echo "expected one tarvik_*.deb in $work, found: $(ls "$work")"
    exit 1
fi

status=0
# Lintian warns that it runs as root (as the tests may); that line is no tag.
report=$(lintian --pedantic --display-experimental --fail-on error,warning "${debs[0]}" 2>&1) || status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$report" || true
if [ $status -ne 0 ]; then
    echo "lintian found errors or warnings (exit status $status)"
fi
exit $status
