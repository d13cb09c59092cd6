# Sourced by the test scripts that need a piece of a desktop of their own: an
# X server, a sound server. What they start here is stopped when the script
# ends, in the reverse order of starting.

pids=()
stop_background() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    pids=()
}
trap stop_background EXIT

# A desktop session has a session bus, which Qt's D-Bus support looks for
# (without one, libdbus has the program fork to start one). The calling
# script runs again under a bus of its own unless it has one.
# usage: with_session_bus "$0" "$@"
with_session_bus() {
    [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
    # (Its bus cannot raise its file limit here, and says so; that is dropped.)
    exec dbus-run-session -- "$@" 2> >(grep -v "Failed to set fd limit" >&2)
}

# Waits until the process PID has ended (a zombie has: it is waited for
# later) or SECONDS have gone by.
# usage: wait_for_end PID SECONDS
wait_for_end() {
    local pid=$1 deadline=$((${EPOCHREALTIME%.*} + $2))
    while [ -e "/proc/$pid" ] && ! grep -qs '^State:[[:space:]]*[ZX]' "/proc/$pid/status" \
        && [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        sleep 0.002
    done
}

# Waits up to ten seconds for a command to succeed.
wait_for() {
    local _
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# An X server on a display of its own (DISPLAY is set to it).
# usage: start_xvfb WORK_DIR [WIDTHxHEIGHT]
start_xvfb() {
    local work=$1 size=${2:-1024x768}
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    if ! wait_for test -s "$work/display"; then
        echo "Xvfb did not start:"
        cat "$work/xvfb.log"
        exit 1
    fi
    export DISPLAY=:$(head -1 "$work/display")
}

# The clients of this script (and of the programs it starts) talk only to a
# server of its own: they start none by themselves, and take none from the
# environment.
# usage: use_private_pulseaudio WORK_DIR
use_private_pulseaudio() {
    printf 'autospawn = no\n' >"$1/pulse-client.conf"
    export PULSE_CLIENTCONFIG=$1/pulse-client.conf
    unset PULSE_SERVER PULSE_SINK
}

# The one way the tests and the benchmarks start a sound server: PulseAudio
# with a null sink named "out" (its monitor records what is played), on
# XDG_RUNTIME_DIR, which the caller has made private; pulse_pid is its
# process. Returns once it answers.
# usage: start_pulseaudio WORK_DIR
start_pulseaudio() {
    local work=$1
    use_private_pulseaudio "$work"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -F /dev/null \
        --load="module-native-protocol-unix auth-anonymous=1" --load="module-null-sink sink_name=out" \
        >"$work/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    pids+=($pulse_pid)
    if ! wait_for pactl info; then
        echo "PulseAudio did not start:"
        cat "$work/pulseaudio.log"
        exit 1
    fi
    pactl set-default-sink out
}

# A window manager, so that windows get frames and close buttons.
# usage: start_openbox WORK_DIR
start_openbox() {
    openbox --sm-disable >"$1/openbox.log" 2>&1 &
    pids+=($!)
    wait_for xprop -root _NET_SUPPORTING_WM_CHECK
}
