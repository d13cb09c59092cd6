#!/usr/bin/env bash
# Takes the README's screenshot of the main window: Tarvik under Xvfb with
# openbox for the frame, a PulseAudio null sink so that the tune opens, six
# bands typed in and "OK" pressed.
#
#   tools/screenshot.sh [build tree] [out.png]     (defaults: build, docs/screenshot.png)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=$(realpath -m "${2:-$here/docs/screenshot.png}")

if [ -z "${SCREENSHOT_UNDER_XVFB:-}" ]; then
    SCREENSHOT_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 800x480x24" "$0" "$build" "$out"
fi

work=$(mktemp -d)
source "$(dirname "$0")/../tests/desktop.bash"
trap 'stop_background; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work" HOME="$work"
chmod 700 "$work"
start_pulseaudio "$work" >/dev/null
start_openbox "$work"
sleep 0.5

(cd "$build" && exec ./Tarvik) >/dev/null 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name "^Tarvik v1.0$" | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.5

# Six bands (by default brown, black, black, brown, brown, brown), then "OK".
for beginning in ${SCREENSHOT_BANDS:-br cza cza br br br}; do
    xdotool type --delay 30 "$beginning"
    xdotool key Tab
done
xdotool key Return
sleep 0.5

# The window with the frame openbox drew around it.
frame=$window
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
while :; do
    parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ { print $4 }')
    [ "$parent" = "$root" ] && break
    frame=$parent
done
geometry=$(xwininfo -id "$frame")
x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$geometry")
width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$out"
echo "screenshot.sh: wrote $out"
