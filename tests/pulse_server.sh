#!/bin/bash
# A sound server for a test program that starts, stops and restarts servers
# itself: started by start_pulseaudio (tests/desktop.bash) on the caller's
# XDG_RUNTIME_DIR (or at SOCKET). Prints the server's process id once it
# answers, then stays until the server ends, and ends it when it is itself
# ended.
#
# usage: pulse_server.sh WORK_DIR [SOCKET]
set -euo pipefail
source "$(dirname "$0")/desktop.bash"
trap 'stop_background' EXIT TERM INT
start_pulseaudio "$1" "${2:-}" >&2
echo "$pulse_pid"
wait "$pulse_pid" || true
