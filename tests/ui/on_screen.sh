#!/bin/bash
# Both windows on an X desktop with a window manager: where their given place
# (that of the frame) fits the screen, it is kept; at QT_SCALE_FACTOR=2 on
# 1280 x 1024 (a screen of 640 x 512 to the program) it does not, and each
# window is moved just enough for its frame to end at the screen's right
# edge, its height kept where it was.
# usage: on_screen.sh TARVIK WORK_DIR TUNE
set -euo pipefail
tarvik=$(realpath "$1") work=$2 tune=$3
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
# The tune where the program looks first, so that start-up has nothing to say.
cp "$tune" "$work/muza.mid"
source "$(dirname "$0")/../desktop.bash"
private_session "$work"
window() { xdotool search --onlyvisible --name "^$1\$" | head -1 | grep .; }

start_xvfb "$work" 1280x1024
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for xprop -root _NET_SUPPORTING_WM_CHECK

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# "x y width height" of the window's client area and of its frame.
client() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'; }
frame() { client "$(xwininfo -id "$1" -children | awk '/Parent window id/{print $4}')"; }

# Waits for the window to settle where it goes.
settled() {
    local id=$1 last="" now _
    for _ in $(seq 50); do
        now=$(frame "$id")
        [ "$now" = "$last" ] && { echo "$now"; return; }
        last=$now
        sleep 0.2
    done
    echo "$now"
}

# check NAME SCALE EXPECT_RIGHT_EDGE X Y: the window's client place (in
# pixels of the screen) when the frame fits, or the frame's right edge at the
# screen's when it had to move.
run() {
    local scale=$1
    (cd "$work" && exec env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$tarvik") >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    pids+=("$tarvik_pid")
    local _ box
    for _ in $(seq 600); do
        main=$(window 'Tarvik v1.0') && return 0
        if box=$(window '[^ ]+'); then xdotool windowactivate --sync "$box" key Return; fi
        sleep 0.1
    done
    fail "scale $scale: no main window"
    kill "$tarvik_pid" 2>/dev/null || true
    wait "$tarvik_pid" 2>/dev/null || true
    return 1
}

check() {
    local what=$1 id=$2 given_x=$3 given_y=$4 moved=$5
    local fx fy fw fh
    read -r fx fy fw fh <<<"$(settled "$id")"
    [ $((fx + fw)) -le 1280 ] && [ $((fy + fh)) -le 1024 ] && [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] ||
        fail "$what: frame ${fw}x${fh}+${fx}+${fy} is not inside the screen"
    # A pixel of rounding at a scale of 2.
    if [ "$moved" = yes ]; then
        [ $((fx + fw)) -ge 1278 ] || fail "$what: moved more than needed: frame ${fw}x${fh}+${fx}+${fy}"
    else
        [ "$fx" -eq "$given_x" ] || fail "$what: frame left at $fx, given $given_x"
    fi
    [ "$fy" -eq "$given_y" ] || fail "$what: frame top at $fy, given $given_y"
}

for scale in 1 2; do
    run "$scale" || continue
    moved=no
    [ "$scale" = 2 ] && moved=yes
    check "main window at scale $scale" "$main" $((166 * scale)) $((107 * scale)) "$moved"
    xdotool windowactivate --sync "$main" key ctrl+a
    wait_for window 'About...' || fail "scale $scale: no About window"
    about=$(window 'About...')
    check "About window at scale $scale" "$about" $((247 * scale)) $((125 * scale)) "$moved"
    xdotool windowactivate --sync "$about" key alt+F4
    wait_for sh -c "! xdotool search --onlyvisible --name '^About...\$'"
    xdotool windowactivate --sync "$main" key ctrl+z
    wait_for sh -c "! kill -0 $tarvik_pid" || fail "scale $scale: Ctrl+Z did not end the program"
    kill "$tarvik_pid" 2>/dev/null || true
    wait "$tarvik_pid" 2>/dev/null || true
done
exit $status
