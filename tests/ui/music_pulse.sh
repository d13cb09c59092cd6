#!/bin/sh
# Runs a test program with a private runtime folder and home, where the test
# starts PulseAudio servers of its own (a null sink named "out"), so that it
# needs no sound card and touches no other server. Clients do not start a
# server by themselves here: a test that stops its server finds none.
#
# Usage: music_pulse.sh TEST_PROGRAM [ARGUMENTS...]
set -eu

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT INT TERM

export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime"
unset PULSE_SERVER PULSE_SINK 2>/dev/null || true
printf 'autospawn = no\n' >"$runtime/client.conf"
export PULSE_CLIENTCONFIG="$runtime/client.conf"

"$@"
