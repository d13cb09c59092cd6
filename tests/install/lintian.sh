#!/bin/bash
# Lintian, with its pedantic and informational checks too, finds nothing in
# the source and binary packages that install.package built (the .changes
# names them all). Every tag it reports is shown.
# usage: lintian.sh PACKAGE_DIR
set -euo pipefail
work=$1

changes=("$work"/tarvik_*.changes)
if [ ${#changes[@]} -ne 1 ] || ! [ -f "${changes[0]}" ]; then
    echo "expected one tarvik_*.changes in $work, found: $(ls "$work")"
    exit 1
fi

status=0
# Lintian warns that it runs as root (as the tests may); that line is no tag.
report=$(lintian --pedantic -I --fail-on error,warning,info,pedantic "${changes[0]}" 2>&1) || status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$report" || true
if [ $status -ne 0 ]; then
    echo "lintian reported tags (exit status $status)"
fi
exit $status
