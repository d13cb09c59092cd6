#!/bin/bash
# Installs the build tree into an empty staging folder, the way the Debian
# package is laid out (prefix /usr), for the other install tests to look at.
# usage: stage.sh CMAKE BUILD_DIR STAGE_DIR
set -euo pipefail
cmake=$1 build=$2 stage=$3

rm -rf "$stage"
mkdir -p "$stage"
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr
