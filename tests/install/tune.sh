#!/bin/bash
# The installed program, started through its desktop entry from a folder of
# the user's, finds its player and its tune where they are installed,
# relative to its own file, and plays the tune. A private PulseAudio server
# with a null sink stands in for the sound card; what reaches the sink is
# recorded and measured. Rows: the install where it is, from an empty
# folder; the install copied into a folder whose name is not UTF-8 (where Qt
# cannot give the program's folder back), started from a folder that holds
# a tarvik-tune of its own, which must never start, first with no muza.mid
# there (the installed tune plays) and then with one (a short tune: that one
# plays, and ends).
# usage: tune.sh PREFIX BINDIR LIBEXECDIR DATADIR WORK_DIR
#   PREFIX is the installed (or staged) prefix; the others are the folders
#   below it that the install was configured with.
set -euo pipefail
prefix=$(realpath "$1") bindir=$2 libexecdir=$3 datadir=$4 work=$5
# Seconds of the sink recorded from the tune's stream's arrival on: the short
# tune has ended well before the last of them, the installed one plays on.
listen_seconds=6
# Bytes a second at the sink, as recorded (16-bit stereo at 44.1 kHz), and
# the WAV file's header.
rate=$((44100 * 4)) header=44

rm -rf "$work"
mkdir -p "$work/empty" "$work/planted" "$work/planted-and-tune"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen

source "$(dirname "$0")/../desktop.bash"
private_session "$work"
start_pulseaudio "$work"
# Each row starts its processes on a list of its own: stop_background then
# stops the row's and leaves the servers.
servers=("${pids[@]}")
pids=()
trap 'stop_background; pids=("${servers[@]}"); stop_background' EXIT

# A tarvik-tune in the user's folder: any start of it leaves the marker.
marker=$work/planted-ran
for folder in "$work/planted" "$work/planted-and-tune"; do
    printf '#!/bin/sh\ntouch %q\n' "$marker" >"$folder/tarvik-tune"
    chmod +x "$folder/tarvik-tune"
done
# The folder's own tune: an organ's C5 held for 2 s (480 ticks a quarter at
# the default 120 beats a minute), then the end of its track.
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\20\0\300\23\0\220\110\144\217\0\200\110\100\0\377\57\0' \
    >"$work/planted-and-tune/muza.mid"

# The install copied whole into a folder named with bytes that are not UTF-8.
odd=$work/tarvik-$'\xff\xfe'
mkdir "$odd"
cp -a "$prefix" "$odd/"
odd_prefix=$odd/$(basename "$prefix")

# The command line as a desktop would run it: the Exec key.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$prefix/$datadir/applications/org.example.tarvik.desktop")
read -r -a command <<<"$exec_line"

recorded() { echo $(($(stat -c %s "$1" 2>/dev/null || echo "$header") - header)); }
recorded_at_least() { [ "$(recorded "$1")" -ge "$2" ]; }
streams() { pactl list short sink-inputs | grep -q .; }
no_streams() { ! streams; }
# RMS amplitude of LENGTH seconds of a recording from START seconds on.
rms() { sox "$1" -n trim "$2" "$3" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }' || true; }
above() { awk -v x="${1:-0}" -v bound="$2" 'BEGIN { exit !(x > bound) }'; }

status=0
fail() {
    echo "$row: $*"
    status=1
}

# usage: play ROW PREFIX FOLDER EXPECTED
#   Starts the install at PREFIX from FOLDER; EXPECTED is "installed" (its
#   own tune, which plays on) or "short" (the folder's, which ends).
play() {
    row=$1
    local root=$2 folder=$3 expected=$4 heard=$work/$1.wav log=$work/$1.log
    local tarvik stream_at players child from
    rm -f "$marker"
    # Recorded from before the start, so that a short tune is heard from its
    # first note: the sink's monitor gives its first sound a while after the
    # recorder has started (about 2 s here).
    parecord --device=out.monitor --latency-msec=50 --file-format=wav --format=s16le --rate=44100 --channels=2 \
        "$heard" &
    pids+=($!)
    if ! wait_up_to 30 recorded_at_least "$heard" 1; then
        fail "parecord recorded nothing of the sink within 30 s"
        stop_background
        return
    fi
    (cd "$folder" && PATH=$root/$bindir:$PATH exec "${command[@]}") >"$log" 2>&1 &
    tarvik=$!
    pids+=("$tarvik")

    if ! wait_up_to 30 streams; then
        fail "no stream reached the sound server within 30 s of the start" \
            "($(process_runs "$tarvik" && echo "the program runs" || echo "the program has ended")); its output:"
        cat "$log"
        stop_background
        [ ! -e "$marker" ] || fail "the tarvik-tune of the folder the program was started from ran"
        return
    fi
    stream_at=$(recorded "$heard")
    # What plays is the installed player, whatever the user's folder holds.
    players=$(pgrep -P "$tarvik" || true)
    [ -n "$players" ] || fail "a stream came, but the program has no player process"
    for child in $players; do
        [ "$(readlink "/proc/$child/exe" || true)" = "$root/$libexecdir/tarvik/tarvik-tune" ] ||
            fail "the program started $(readlink "/proc/$child/exe" | cat -v), not the installed player"
    done
    if ! wait_up_to $((listen_seconds + 30)) recorded_at_least "$heard" $((stream_at + listen_seconds * rate)); then
        fail "parecord did not record $listen_seconds s of the sink within $((listen_seconds + 30)) s" \
            "of the stream's arrival ($(((stream_at + listen_seconds * rate - $(recorded "$heard")) / rate)) s short)"
    fi
    process_runs "$tarvik" || fail "the program ended early; its output: $(cat "$log")"
    stop_background
    wait_up_to 10 no_streams || fail "the tune's stream was still at the sound server 10 s after the program ended"
    [ ! -e "$marker" ] || fail "the tarvik-tune of the folder the program was started from ran"

    # Heard from the stream's arrival on at a fair level (silence, or a box
    # in place of the tune, stays far below); at the end the installed tune
    # still sounds, while the short one has long ended.
    from=$(awk -v b="$stream_at" -v r="$rate" 'BEGIN { printf "%.3f", b / r }')
    local all last
    all=$(rms "$heard" "$from" "$listen_seconds")
    last=$(rms "$heard" "$(awk -v f="$from" -v l="$listen_seconds" 'BEGIN { print f + l - 1.5 }')" 1.5)
    echo "$row: the stream came ${from} s into the recording; RMS amplitude from then on ${all:-?}," \
        "in the last 1.5 s ${last:-?}"
    above "$all" 0.005 || fail "no tune was heard; the program's output: $(cat "$log")"
    case $expected in
    installed) above "$last" 0.005 || fail "the tune had ended within $listen_seconds s: not the installed one" ;;
    short) ! above "${last:-1}" 0.0005 || fail "the tune played on past the folder's own short one" ;;
    esac
}

play installed "$prefix" "$work/empty" installed
play not-utf8 "$odd_prefix" "$work/planted" installed
play not-utf8-with-tune "$odd_prefix" "$work/planted-and-tune" short
exit $status
