#!/bin/bash
# The program at the terminal, before any window: --help and --version on
# standard output with status 0, whatever else is on the line and with no
# display; with no display to connect to, one line on standard error that
# names what is missing, and status 1; a platform set explicitly (offscreen)
# still starts the program. Needs no display server.
# usage: command_line.sh TARVIK WORK_DIR
set -uo pipefail
tarvik=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
cd "$work" || exit 1

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# run NAME ENV... -- ARGS...: the program with only the given environment.
run() {
    local name=$1
    shift
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    timeout 10 env -i PATH=/usr/bin:/bin HOME="$work" "${envs[@]}" "$tarvik" "$@" >"$name.out" 2>"$name.err"
    echo $? >"$name.status"
}

expect() {
    local name=$1 code=$2
    [ "$(cat "$name.status")" = "$code" ] || fail "$name: status $(cat "$name.status"), expected $code"
}

# --help and --version: no display needed, nothing on stderr, Polish usage.
for args in "--help" "--version" "-x --help" "--version --help"; do
    name=args_${args// /_}
    run "$name" -- $args
    expect "$name" 0
    [ -s "$name.err" ] && fail "$name: printed on stderr: $(cat "$name.err")"
done
grep -q '^Użycie: Tarvik \[--help | --version\]$' args_--help.out || fail "--help: $(cat args_--help.out)"
grep -q -- '--version' args_--help.out || fail "--help names no --version"
[ "$(cat args_--version.out)" = "Tarvik 1.0" ] || fail "--version: $(cat args_--version.out)"
cmp -s args_-x_--help.out args_--help.out || fail "an argument before --help changed the usage"
cmp -s args_--version_--help.out args_--version.out || fail "the first of --version and --help does not win"

# No display: one line, which says why for each display Qt would try
# (Wayland where WAYLAND_DISPLAY or the session's type names it, then X11),
# and names the compositor too where Qt tries X11 alone; status 1; other
# arguments ignored.
check_display() {
    local name=$1 line=$2
    expect "$name" 1
    [ "$(wc -l <"$name.err")" -eq 1 ] || fail "$name: not one line on stderr: $(cat "$name.err")"
    [ "$(cat "$name.err")" = "$line" ] || fail "$name: said \"$(cat "$name.err")\", expected \"$line\""
    [ -s "$name.out" ] && fail "$name: printed on stdout: $(cat "$name.out")"
}
no_wayland="zmienna WAYLAND_DISPLAY nie jest ustawiona"
no_x11="zmienna DISPLAY nie jest ustawiona"
run no_display -- -x
check_display no_display "Tarvik: brak ekranu: $no_wayland; $no_x11."
run dead_display DISPLAY=:97 --
check_display dead_display "Tarvik: brak ekranu: $no_wayland; nie można połączyć się z ekranem X11 „:97”."
run x11_session DISPLAY=:97 XDG_SESSION_TYPE=x11 --
check_display x11_session "Tarvik: brak ekranu: $no_wayland; nie można połączyć się z ekranem X11 „:97”."
run wayland_display_alone XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=none --
check_display wayland_display_alone "Tarvik: brak ekranu: nie można połączyć się z ekranem Wayland „none”; $no_x11."
run both_dead XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=none DISPLAY=:97 --
check_display both_dead \
    "Tarvik: brak ekranu: nie można połączyć się z ekranem Wayland „none”; nie można połączyć się z ekranem X11 „:97”."
run wayland_session XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$work/runtime" --
check_display wayland_session "Tarvik: brak ekranu: $no_wayland; $no_x11."
run wayland_no_runtime QT_QPA_PLATFORM=wayland --
check_display wayland_no_runtime "Tarvik: brak ekranu: zmienna XDG_RUNTIME_DIR nie jest ustawiona."
run wayland_no_socket QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/runtime" --
check_display wayland_no_socket "Tarvik: brak ekranu: $no_wayland."
# A list: each entry's problem, when none works.
run list QT_QPA_PLATFORM="wayland;xcb" XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=none --
check_display list "Tarvik: brak ekranu: nie można połączyć się z ekranem Wayland „none”; $no_x11."
# Qt 6.4 tries Wayland first on GNOME's Wayland session too.
run gnome XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=none --
check_display gnome "Tarvik: brak ekranu: nie można połączyć się z ekranem Wayland „none”; $no_x11."
run platform_argument -- -platform wayland
check_display platform_argument "Tarvik: brak ekranu: zmienna XDG_RUNTIME_DIR nie jest ustawiona."

# A platform set explicitly is honoured: offscreen needs no display, and the
# program runs until it is stopped.
timeout 3 env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    "$tarvik" >offscreen.out 2>offscreen.err
code=$?
[ "$code" -eq 124 ] || fail "offscreen: ended with status $code: $(cat offscreen.err)"
exit $status
