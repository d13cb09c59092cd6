#!/bin/bash
# Both windows on an X desktop with a window manager: where their given place
# (that of the frame) fits the screen, it is kept; at QT_SCALE_FACTOR=2 on
# 1280 x 1024 (a screen of 640 x 512 to the program) it does not, and each
# window is moved just enough for its frame to end at the screen's right
# edge, its height kept where it was. On 1024 x 768 at a scale of 2 the main
# window is wider than the screen: it is made as wide as the screen (its
# contents scroll), and the About window is moved onto it. With no window
# manager, which frames no window, the main window is moved all the same.
# usage: on_screen.sh TARVIK WORK_DIR TUNE
set -euo pipefail
tarvik=$(realpath "$1") work=$2 tune=$3
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
# The tune where the program looks first, so that start-up has nothing to say.
cp "$tune" "$work/muza.mid"
source "$(dirname "$0")/../desktop.bash"
private_session "$work"
window() { xdotool search --onlyvisible --name "^$1\$" | head -1 | grep .; }

# usage: desktop SIZE wm|bare
desktop() {
    stop_background
    start_xvfb "$work" "$1"
    [ "$2" = bare ] || start_openbox "$work"
    # With sound, no box about the tune comes before the main window.
    start_pulseaudio "$work" >/dev/null
    read -r screen_w screen_h <<<"${1/x/ }"
}

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# "x y width height" of the window's client area and of its frame (the
# window itself where no window manager has put one around it).
client() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'; }
frame() { client "$(xwininfo -id "$1" -children | awk -v id="$1" '/Parent window id/{print /the root window/ ? id : $4}')"; }

# run SCALE: starts the program at that scale factor and waits for its main
# window (main), dismissing what start-up may show before it.
run() {
    local scale=$1
    (cd "$work" && exec env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$tarvik") >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    pids+=("$tarvik_pid")
    local box deadline=$((${EPOCHREALTIME%.*} + 60))
    while [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        main=$(window 'Tarvik v1.0') && return 0
        # Each try bounded: until a window has been active, openbox may not
        # take one yet, and xdotool would wait for ever.
        if box=$(window '[^ ]+'); then timeout 2 xdotool windowactivate --sync "$box" key Return 2>/dev/null; fi
        sleep 0.1
    done
    fail "scale $scale: no main window within 60 s"
    what_is_on_screen "$work/tarvik.log" "$tarvik_pid"
    kill "$tarvik_pid" 2>/dev/null || true
    wait "$tarvik_pid" 2>/dev/null || true
    return 1
}

# What is wrong with the frame's place "X Y WIDTH HEIGHT" for WHAT, one line
# each; nothing where it is right.
# usage: misplaced WHAT GIVEN_X GIVEN_Y MOVED FRAME
misplaced() {
    local what=$1 given_x=$2 given_y=$3 moved=$4 fx fy fw fh
    read -r fx fy fw fh <<<"$5"
    [ $((fx + fw)) -le "$screen_w" ] && [ $((fy + fh)) -le "$screen_h" ] && [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] ||
        echo "$what: frame ${fw}x${fh}+${fx}+${fy} is not inside the ${screen_w}x${screen_h} screen"
    # A pixel of rounding at a scale of 2.
    case $moved in
    yes)
        [ $((fx + fw)) -ge $((screen_w - 2)) ] || echo "$what: moved more than needed: frame ${fw}x${fh}+${fx}+${fy}"
        [ "$fy" -eq "$given_y" ] || echo "$what: frame top at $fy, given $given_y"
        ;;
    no)
        [ "$fx" -eq "$given_x" ] || echo "$what: frame left at $fx, given $given_x"
        [ "$fy" -eq "$given_y" ] || echo "$what: frame top at $fy, given $given_y"
        ;;
    shrunk)
        # As wide as the screen, and no narrower; its height fits as it is.
        [ "$fw" -ge $((screen_w - 2)) ] || echo "$what: made narrower than the screen: frame ${fw}x${fh}+${fx}+${fy}"
        [ "$fy" -eq "$given_y" ] || echo "$what: frame top at $fy, given $given_y"
        ;;
    esac
    return 0
}

# check WHAT ID GIVEN_X GIVEN_Y MOVED: the frame is where it should be and
# stays there for 0.3 s (MOVED: no, it keeps its given place; yes, its right
# edge is at the screen's; shrunk, it is as wide as the screen). A frame that
# is not there after 10 s is told where it is.
check() {
    local what=$1 id=$2 given_x=$3 given_y=$4 moved=$5
    local last="" now problems line deadline=$((${EPOCHREALTIME%.*} + 10))
    while :; do
        now=$(frame "$id")
        problems=$(misplaced "$what" "$given_x" "$given_y" "$moved" "$now")
        { [ -z "$problems" ] && [ "$now" = "$last" ]; } || [ "${EPOCHREALTIME%.*}" -ge "$deadline" ] && break
        last=$now
        sleep 0.3
    done
    [ -z "$problems" ] || while read -r line; do fail "$line"; done <<<"$problems"
}

# SIZE SCALE MAIN ABOUT WM: how each window is expected to be placed, with
# or without a window manager.
for setting in "1280x1024 1 no no wm" "1280x1024 2 yes yes wm" "1024x768 2 shrunk yes wm" "1280x1024 2 yes - bare"; do
    read -r size scale main_moved about_moved wm <<<"$setting"
    [ "$size $wm" = "${current:-}" ] || desktop "$size" "$wm"
    current="$size $wm"
    run "$scale" || continue
    check "main window at scale $scale on $size ($wm)" "$main" $((166 * scale)) $((107 * scale)) "$main_moved"
    if [ "$wm" = bare ]; then
        kill "$tarvik_pid"
        wait "$tarvik_pid" 2>/dev/null || true
        continue
    fi
    # Each activation bounded: openbox may not take the window yet.
    timeout 5 xdotool windowactivate --sync "$main" key ctrl+a || true
    wait_for window 'About...' || fail "scale $scale on $size: no About window"
    about=$(window 'About...')
    check "About window at scale $scale on $size" "$about" $((247 * scale)) $((125 * scale)) "$about_moved"
    timeout 5 xdotool windowactivate --sync "$about" key alt+F4 || true
    wait_for sh -c "! xdotool search --onlyvisible --name '^About...\$'" ||
        fail "scale $scale on $size: Alt+F4 did not close the About window"
    timeout 5 xdotool windowactivate --sync "$main" key ctrl+z || true
    wait_for sh -c "! kill -0 $tarvik_pid" || fail "scale $scale on $size: Ctrl+Z did not end the program"
    kill "$tarvik_pid" 2>/dev/null || true
    wait "$tarvik_pid" 2>/dev/null || true
done
exit $status
