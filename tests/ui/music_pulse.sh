#!/bin/bash
# Runs a test program with a private runtime folder and home, where the test
# starts PulseAudio servers of its own (tests/pulse_server.sh), so that it
# needs no sound card and touches no other server. Clients do not start a
# server by themselves here: a test that stops its server finds none.
#
# Usage: music_pulse.sh TEST_PROGRAM [ARGUMENTS...]
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
source "$(dirname "$0")/../desktop.bash"
trap 'stop_background; rm -rf "$runtime"' EXIT

private_session "$runtime"

"$@"
