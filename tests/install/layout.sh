#!/bin/bash
# Configured with another prefix and other names for the programs', the
# helpers' and the data's folders, built and installed, the program finds
# its player and its tune in that install and plays it, as tune.sh tries it.
# The build is a second one, of the program and what it installs only. A
# folder given as an absolute path is named to the program as it is.
# usage: layout.sh CMAKE GENERATOR CXX_COMPILER SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1 generator=$2 compiler=$3 source=$4 work=$5

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
prefix=$work/some/where

# Neither tests nor benchmarks, and no optimisation: only where the files go
# and how they find each other is looked at here.
step() {
    local what=$1 log=$work/$2.log
    shift 2
    if ! "$@" >"$log" 2>&1; then
        echo "$what failed:"
        tail -40 "$log"
        exit 1
    fi
}
step "configuring" configure "$cmake" -S "$source" -B "$work/build" -G "$generator" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=None -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_BINDIR=programs -DCMAKE_INSTALL_LIBEXECDIR=helpers \
    -DCMAKE_INSTALL_DATADIR=data
step "building" build "$cmake" --build "$work/build"
step "installing" install "$cmake" --install "$work/build"

status=0
for file in programs/Tarvik helpers/tarvik/tarvik-tune data/tarvik/muza.mid; do
    if ! [ -f "$prefix/$file" ]; then
        echo "the install has no $file; it holds:"
        (cd "$prefix" && find . -type f | sort)
        status=1
    fi
done
[ $status = 0 ] || exit 1

# A folder given as an absolute path is named to the program as it is, the
# others from the program's own folder (configured only: it builds and
# installs as above).
step "configuring with an absolute folder" configure-absolute "$cmake" -S "$source" -B "$work/absolute" \
    -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBEXECDIR=/opt/helpers
for named in 'PLAYER_FROM_PROGRAM=\\\"/opt/helpers/tarvik/tarvik-tune\\\"' 'DATA_FROM_PROGRAM=\\\"../share/tarvik\\\"'; do
    grep -qF -- "-DTARVIK_$named" "$work/absolute/compile_commands.json" ||
        { echo "the program is not told TARVIK_$named: $(grep -o 'TARVIK_[A-Z_]*=[^ ]*' \
            "$work/absolute/compile_commands.json" | sort -u)"; exit 1; }
done

exec "$(dirname "$0")/tune.sh" "$prefix" programs helpers data "$work/tune"
