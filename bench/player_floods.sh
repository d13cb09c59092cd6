#!/usr/bin/env bash
# What a tune's player that floods the window costs the window: Tarvik, copied
# beside a stand-in for its player, runs under Xvfb with openbox and a
# PulseAudio null sink for 10 s while the stand-in writes without end (wait
# lines of 16 KB, end lines, answers, its standard error); given are the
# window process's CPU time in those 10 s, as a share of one core, and its
# peak resident memory.
#
#   bench/player_floods.sh [seconds]        (BUILD_DIR, default build/; default 10 s)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
seconds=${1:-10}
[ -x "$build/Tarvik" ] && [ -f "$build/muza.mid" ] || { echo "player_floods.sh: build Tarvik and its tune first" >&2; exit 1; }

source "$here/../tests/desktop.bash"
with_session_bus "$0" "$@"

work=$(mktemp -d)
chmod 700 "$work"
trap 'stop_background; rm -rf "$work"' EXIT
private_session "$work"
unset QT_QPA_PLATFORM
start_xvfb "$work"
start_openbox "$work"
start_pulseaudio "$work" >/dev/null
# The program finds its player beside its own file.
mkdir "$work/app"
cp "$build/Tarvik" "$build/muza.mid" "$work/app/"

# usage: flood NAME SCRIPT
flood() {
    local name=$1 pid ticks
    printf '#!/bin/sh\n%s\n' "$2" >"$work/app/tarvik-tune"
    chmod +x "$work/app/tarvik-tune"
    (cd "$work/app" && exec ./Tarvik) >/dev/null 2>&1 &
    pid=$!
    sleep "$seconds"
    # utime and stime, fields 14 and 15 (the name has no space).
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v name="$name" -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        -v kb="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")" \
        'BEGIN { printf "  %-32s %5.1f %% of a core, peak %6.1f MB\n", name, 100 * t / hz / s, kb / 1024 }'
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
}

echo "The window's process beside a flooding player, ${seconds} s from its start ($build)"
flood "a player that answers" "echo ready; while read -r c; do echo 'done 0 1'; done"
flood "wait lines of 16 KB" "exec yes \"wait \$(printf %16000s | tr ' ' w)\""
flood "end lines" "echo ready; exec yes 'end 5'"
flood "answers" "echo ready; exec yes 'done 0 1'"
flood "its standard error" "while :; do yes 'ALSA lib pcm.c: a line'; done >&2"
