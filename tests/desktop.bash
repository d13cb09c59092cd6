# Sourced by the test scripts that need a piece of a desktop of their own: an
# X server, a sound server, a session bus. What they start here is stopped
# when the script ends, in the reverse order of starting.
#
# Nothing of the desktop session the tests may run in reaches these servers,
# nor the programs the tests run against them: sourcing this drops every
# PulseAudio variable of the environment (PULSE_SERVER, PULSE_RUNTIME_PATH,
# PULSE_COOKIE, PULSE_SINK, ...), the Wayland display, the accessibility bus
# and a session bus that is not the script's own (with_session_bus), and no
# server starts before private_session has given the script a runtime folder
# and a home of its own (so no cookie of the user's is read either).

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

# The script's own session bus is the one that with_session_bus started for
# it (its parent, dbus-run-session, is the process that asked for it), or
# the one its caller had that way.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && { [ "${TARVIK_BUS_PARENT:-}" = "$PPID" ] ||
    [ "${TARVIK_OWN_BUS:-}" = "$DBUS_SESSION_BUS_ADDRESS" ]; }; then
    export TARVIK_OWN_BUS=$DBUS_SESSION_BUS_ADDRESS
else
    unset DBUS_SESSION_BUS_ADDRESS TARVIK_OWN_BUS
fi
unset TARVIK_BUS_PARENT WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS
for _name in $(compgen -e); do
    case $_name in PULSE_*) unset "$_name" ;; esac
done
unset _name
# (A script started by one that has a private session keeps its clients'
# setting: see private_session.)
if [ -n "${TARVIK_PRIVATE_SESSION:-}" ] && [ -f "$TARVIK_PRIVATE_SESSION/pulse-client.conf" ]; then
    export PULSE_CLIENTCONFIG=$TARVIK_PRIVATE_SESSION/pulse-client.conf
fi

# A runtime folder (WORK_DIR/runtime) and a home (WORK_DIR/home) of the
# script's own, and clients of PulseAudio that start no server by
# themselves: the start_ functions below refuse to start a server without.
# usage: private_session WORK_DIR
private_session() {
    local work
    work=$(realpath "$1")
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime" "$work/home"
    export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home TARVIK_PRIVATE_SESSION=$work
    printf 'autospawn = no\n' >"$work/pulse-client.conf"
    export PULSE_CLIENTCONFIG=$work/pulse-client.conf
}

# Ends the script if private_session has not been called, or its runtime
# folder or its home has been changed since.
# usage: require_private_session WHAT
require_private_session() {
    local work=${TARVIK_PRIVATE_SESSION:-}
    if [ -z "$work" ] || [ "${XDG_RUNTIME_DIR:-}" != "$work/runtime" ] || [ "${HOME:-}" != "$work/home" ]; then
        echo "$1: no private runtime folder and home (private_session WORK_DIR comes first)" >&2
        exit 1
    fi
}

# A desktop session has a session bus, which Qt's D-Bus support looks for
# (without one, libdbus has the program fork to start one). The calling
# script runs again under a bus of its own unless it has one; the bus has
# no home to read services from, nor a runtime folder.
# usage: with_session_bus "$0" "$@"
with_session_bus() {
    [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
    export TARVIK_BUS_PARENT=$$
    # (Its bus cannot raise its file limit here, and says so; that is dropped.)
    exec env -u XDG_RUNTIME_DIR -u XDG_DATA_HOME HOME=/nonexistent dbus-run-session -- "$@" \
        2> >(grep -v "Failed to set fd limit" >&2)
}

# Whether the process PID runs: false once it has ended (a zombie has: it is
# waited for later). Read without starting a process, so that a loop of it
# sees the end as soon as a loaded machine lets it.
# usage: process_runs PID
process_runs() {
    local key value
    while read -r key value _; do
        [ "$key" = State: ] && { [ "$value" != Z ] && [ "$value" != X ]; return; }
    done 2>/dev/null <"/proc/$1/status"
    return 1
}

# Waits until the process PID has ended or SECONDS have gone by.
# usage: wait_for_end PID SECONDS
wait_for_end() {
    local pid=$1 deadline=$((${EPOCHREALTIME%.*} + $2))
    while process_runs "$pid" && [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        sleep 0.005
    done
}

# Waits until a command succeeds, trying it every tenth of a second for
# SECONDS of the clock (its own run time counted in); fails after.
# usage: wait_up_to SECONDS COMMAND...
wait_up_to() {
    local deadline=$((${EPOCHREALTIME%.*} + $1))
    shift
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        [ "${EPOCHREALTIME%.*}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Waits up to ten seconds for a command to succeed.
wait_for() {
    wait_up_to 10 "$@"
}

# An X server on a display of its own (DISPLAY is set to it); xvfb_pid is
# its process.
# usage: start_xvfb WORK_DIR [WIDTHxHEIGHT]
start_xvfb() {
    local work=$1 size=${2:-1024x768}
    require_private_session start_xvfb
    # (Emptied first: the number of a server started before is no answer.)
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=($xvfb_pid)
    if ! wait_for test -s "$work/display"; then
        echo "Xvfb did not start:"
        cat "$work/xvfb.log"
        exit 1
    fi
    export DISPLAY=:$(head -1 "$work/display")
}

# The one way the tests and the benchmarks start a sound server: PulseAudio
# with a null sink named "out" (its monitor records what is played), on the
# private runtime folder (or at SOCKET, a socket's path, only there), and only
# clients there may reach it; pulse_pid is its process. Returns once it
# answers.
# usage: start_pulseaudio WORK_DIR [SOCKET]
start_pulseaudio() {
    local work=$1 socket=${2:-} at=()
    require_private_session start_pulseaudio
    [ -z "$socket" ] || at=(env PULSE_SERVER="unix:$socket")
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -F /dev/null \
        --load="module-native-protocol-unix auth-anonymous=1${socket:+ socket=$socket}" \
        --load="module-null-sink sink_name=out" >"$work/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    pids+=($pulse_pid)
    if ! wait_for "${at[@]}" pactl info; then
        echo "PulseAudio did not start:"
        cat "$work/pulseaudio.log"
        exit 1
    fi
    "${at[@]}" pactl set-default-sink out
}

# A window manager, so that windows get frames and close buttons. Returns
# once it manages windows: openbox names itself the window manager before it
# reads the events of its connection, and a window mapped in between stays
# unmapped for good; its startup command runs after that. openbox_pid is its
# process.
# usage: start_openbox WORK_DIR
start_openbox() {
    require_private_session start_openbox
    rm -f "$1/openbox-ready"
    openbox --sm-disable --startup "touch '$1/openbox-ready'" >"$1/openbox.log" 2>&1 &
    openbox_pid=$!
    pids+=($openbox_pid)
    if ! wait_for test -e "$1/openbox-ready"; then
        echo "openbox did not start:"
        cat "$1/openbox.log"
        exit 1
    fi
}

# What there is to see when a window of a program has not come: the windows
# there are, the program's output, and where its threads are.
# usage: what_is_on_screen LOG PID
what_is_on_screen() {
    local id
    echo "-- windows (id, name, map state):"
    for id in $(xdotool search --name . 2>/dev/null); do
        echo "$id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xwininfo -id "$id" 2>/dev/null | awk '/Map State/{print $3}')"
    done
    echo "-- the program's output ($(kill -0 "$2" 2>/dev/null && echo "it runs" || echo "it has ended")):"
    cat "$1"
    if command -v gdb >/dev/null; then
        echo "-- the program's threads:"
        timeout 60 gdb -batch -p "$2" -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' || true
    fi
}
