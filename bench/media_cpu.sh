#!/usr/bin/env bash
# The CPU Tarvik and its tune's player use while the tune plays and after the tune has ended, each
# over 10 seconds, as a share of one core, on a PulseAudio null sink and Qt's
# offscreen platform. Targets: at most 3 % and at most 0.5 %. Takes about a
# minute and a half: the tune has to play to its end.
#
#   bench/media_cpu.sh          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
[ -x "$build/Tarvik" ] || { echo "media_cpu.sh: $build/Tarvik is missing; build first" >&2; exit 1; }
source "$here/pulse-server.bash"

ticks_per_second=$(getconf CLK_TCK)
# utime + stime of the process and of its children (the tune's player), in
# clock ticks.
cpu_ticks() { for p in "$1" $(pgrep -P "$1" || true); do awk '{ print $14 + $15 }' "/proc/$p/stat"; done | awk '{ t += $1 } END { print t }'; }

cd "$build"
QT_QPA_PLATFORM=offscreen ./Tarvik >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; stop_pulse' EXIT

share() { awk -v a="$1" -v b="$2" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }'; }

sleep 2
a=$(cpu_ticks $pid); sleep 10; b=$(cpu_ticks $pid)
playing=$(share "$a" "$b")
# The end of the tune: once its last notes have faded, Tarvik closes its
# audio stream, which the server then no longer lists.
waited=12
while [ -n "$(pactl list short sink-inputs)" ] && [ $waited -lt 180 ]; do
    sleep 1
    waited=$((waited + 1))
done
a=$(cpu_ticks $pid); sleep 10; b=$(cpu_ticks $pid)
ended=$(share "$a" "$b")

echo "CPU of Tarvik and its tune's player over 10 s, share of one core (PulseAudio null sink, offscreen)"
echo "  while the tune plays   $playing % (target at most 3)"
echo "  after it has ended     $ended % (target at most 0.5; from ${waited} s after start)"
