#!/bin/bash
# The installed program, started through its desktop entry from a folder that
# has nothing of Tarvik in it, finds its tune in the installed data folder and
# plays it. A private PulseAudio server with a null sink stands in for the
# sound card; what reaches the sink is recorded and measured.
# usage: tune.sh STAGE_DIR WORK_DIR
set -euo pipefail
stage=$(realpath "$1") work=$2
entry=$stage/usr/share/applications/org.example.tarvik.desktop
# Seconds of sound recorded once the tune's stream has reached the server.
listen_seconds=3

rm -rf "$work"
mkdir -p "$work/elsewhere"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen

source "$(dirname "$0")/../desktop.bash"
private_session "$work"
start_pulseaudio "$work"

# The command line as a desktop would run it: the Exec key, with the
# installed bin/ on the PATH, from a folder of the user's.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$entry")
read -r -a command <<<"$exec_line"
(cd "$work/elsewhere" && PATH=$stage/usr/bin:$PATH exec "${command[@]}") >"$work/tarvik.log" 2>&1 &
tarvik=$!
pids+=("$tarvik")

ended_early() {
    local status=0
    wait "$tarvik" || status=$?
    echo "'$exec_line' ended early (status $status):"
    cat "$work/tarvik.log"
    exit 1
}

# The tune's stream at the sink: the program has found its tune.
if ! wait_up_to 30 sh -c 'pactl list short sink-inputs | grep -q .'; then
    kill -0 "$tarvik" 2>/dev/null || ended_early
    echo "no stream reached the sound server within 30 s of the start; the program's output:"
    cat "$work/tarvik.log"
    exit 1
fi

# So many seconds of what the sink plays (16-bit stereo at 44.1 kHz, after
# the file's header), however long a loaded machine takes to record them.
parecord --device=out.monitor --file-format=wav --format=s16le --rate=44100 --channels=2 "$work/heard.wav" &
recorder=$!
pids+=("$recorder")
recorded() { [ "$(stat -c %s "$work/heard.wav" 2>/dev/null || echo 0)" -ge $((44 + listen_seconds * 44100 * 4)) ]; }
if ! wait_up_to $((listen_seconds + 30)) recorded; then
    echo "parecord did not record $listen_seconds s of the sink within $((listen_seconds + 30)) s" \
        "($(stat -c %s "$work/heard.wav" 2>/dev/null || echo 0) bytes)"
    exit 1
fi
kill -0 "$tarvik" 2>/dev/null || ended_early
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
