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
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
unset QT_QPA_PLATFORM PULSE_SERVER PULSE_SINK
export XDG_RUNTIME_DIR="$work" HOME="$work"
chmod 700 "$work"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -F /dev/null \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=out" >/dev/null 2>&1 &
pids+=($!)
until pactl info >/dev/null 2>&1; do sleep 0.1; done
pactl set-default-sink out

openbox >/dev/null 2>&1 &
pids+=($!)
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
