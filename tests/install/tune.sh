#!/bin/bash
# The installed program, started through its desktop entry from a folder that
# has nothing of Tarvik in it, finds its tune in the installed data folder and
# plays it. A private PulseAudio server with a null sink stands in for the
# sound card; what reaches the sink is recorded and measured.
# usage: tune.sh STAGE_DIR WORK_DIR
set -euo pipefail
stage=$(realpath "$1") work=$2
entry=$stage/usr/share/applications/org.example.tarvik.desktop
listen_seconds=4

rm -rf "$work"
mkdir -p "$work/elsewhere"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen

source "$(dirname "$0")/../desktop.bash"
private_session "$work"
start_pulseaudio "$work"

parecord --device=out.monitor --file-format=wav "$work/heard.wav" &
pids+=($!)

# The command line as a desktop would run it: the Exec key, with the
# installed bin/ on the PATH, from a folder of the user's.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$entry")
read -r -a command <<<"$exec_line"
(cd "$work/elsewhere" && PATH=$stage/usr/bin:$PATH exec "${command[@]}") >"$work/tarvik.log" 2>&1 &
tarvik=$!
pids+=("$tarvik")

sleep "$listen_seconds"
if ! kill -0 "$tarvik" 2>/dev/null; then
    status=0
    wait "$tarvik" || status=$?
    echo "'$exec_line' ended early (status $status):"
    cat "$work/tarvik.log"
    exit 1
fi
stop_background

# The tune plays at a fair level; silence (no tune found, or a box saying so)
# stays far below this.
rms=$(sox "$work/heard.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
echo "RMS amplitude heard: $rms"
if ! awk -v rms="${rms:-0}" 'BEGIN { exit !(rms > 0.005) }'; then
    echo "the installed program played no tune; its output:"
    cat "$work/tarvik.log"
    exit 1
fi
