#!/usr/bin/env bash
# What opening "muza.mid" adds to start-up (sound bank, file, audio output),
# under Xvfb against a PulseAudio null sink: the main window built with the
# tune, less the same window with a device that does nothing, median over
# several fresh processes, both to the end of the window's construction (where
# the open returns) and to the window being on the screen; and the open on
# its own, with nothing to overlap it.
#
#   bench/media_open.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-11}
probe="$build/bench/media_open_probe"
[ -x "$probe" ] || { echo "media_open.sh: $probe is missing; build first" >&2; exit 1; }

if [ -z "${MEDIA_OPEN_UNDER_XVFB:-}" ]; then
    MEDIA_OPEN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
source "$here/pulse-server.bash"
export XDG_RUNTIME_DIR="$pulse_runtime"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$build"
PROBE_SHOW=1 "$probe" window >/dev/null && PROBE_SHOW=1 "$probe" silent >/dev/null   # warm the caches
: >"$pulse_runtime/window"; : >"$pulse_runtime/silent"; : >"$pulse_runtime/direct"
for ((i = 1; i <= runs; i++)); do
    PROBE_SHOW=1 "$probe" window >>"$pulse_runtime/window"
    PROBE_SHOW=1 "$probe" silent >>"$pulse_runtime/silent"
    "$probe" direct >>"$pulse_runtime/direct"
done
built_tune=$(cut -d' ' -f1 "$pulse_runtime/window" | median)
shown_tune=$(cut -d' ' -f2 "$pulse_runtime/window" | median)
built_silent=$(cut -d' ' -f1 "$pulse_runtime/silent" | median)
shown_silent=$(cut -d' ' -f2 "$pulse_runtime/silent" | median)
direct=$(median <"$pulse_runtime/direct")

echo "opening muza.mid at start-up, median of $runs runs (Xvfb, PulseAudio null sink)"
echo "                                  window built   window shown"
printf "  main window with the tune       %8.1f ms    %8.1f ms\n" "$built_tune" "$shown_tune"
printf "  main window, silent device      %8.1f ms    %8.1f ms\n" "$built_silent" "$shown_silent"
awk -v a="$built_tune" -v b="$built_silent" -v c="$shown_tune" -v d="$shown_silent" \
    'BEGIN { printf "  added by the tune               %8.1f ms    %8.1f ms (target at most 50)\n", a - b, c - d }'
printf "  open alone, nothing overlapped  %8.1f ms\n" "$direct"
