#!/bin/bash
# The program on an X11 desktop prints nothing on the terminal, in the
# conditions that made Qt talk: no runtime folder, a locale the system does
# not know, no session bus (in the sanitizer build, libdbus's failed attempt
# to start one leaks at exit), Help with no program to open help files, a
# launcher that talks (as xdg-open does). Help hands the working folder's
# help.hlp to the launcher; where there is none (or the folder has been
# deleted), or where the desktop has nothing to open it with (no launcher,
# or xdg-open with no application for the type), it shows the program's own
# help window, one however often it is asked for, which Esc closes. With the
# tune playing through a sound server, nothing is printed either with a
# read-only home, with no home, or with a locale that is no language tag; and
# nothing is written in the home or the runtime folder.
# The test starts its own X server, window manager and PulseAudio; keys go
# in as a person's would.
# usage: quiet_terminal.sh TARVIK WORK_DIR TUNE
set -euo pipefail
tarvik=$(realpath "$1") work=$2 tune=$3

rm -rf "$work"
mkdir -p "$work/launcher" "$work/nothing" "$work/home"
work=$(realpath "$work")

source "$(dirname "$0")/../desktop.bash"
private_session "$work"
window() { xdotool search --onlyvisible --name "^$1\$" | head -1 | grep .; }

start_xvfb "$work"
start_openbox "$work"

# The desktop's launcher, as Qt finds it on the PATH: it notes what it is
# asked to open, and talks on both outputs as xdg-open does.
cat >"$work/launcher/xdg-open" <<'EOF'
#!/bin/sh
printf '%s\n' "$*" >>"$OPENED"
echo "xdg-open: no method available for opening '$1'" >&2
echo "opening $1"
EOF
chmod +x "$work/launcher/xdg-open"

status=0
fail() {
    echo "$*"
    status=1
}

# Starts Tarvik in FOLDER with PATH, as a bare X session would: no session
# bus, no runtime folder, an unknown locale. Waits for the main window,
# dismissing what start-up shows before it (a tune that cannot play here).
start() {
    local folder=$1 path=$2
    : >"$work/opened"
    (cd "$folder" && exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_LOGGING_RULES \
        -u QT_LOGGING_CONF -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        QT_QPA_PLATFORM=xcb LC_ALL=xx_XX.UTF-8 LANG=xx_XX.UTF-8 HOME="$work/home" PATH="$path" \
        OPENED="$work/opened" "$tarvik") >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    pids+=("$tarvik_pid")
    local box deadline=$((${EPOCHREALTIME%.*} + 30))
    # Until a window has been active, openbox may not yet take one (xdotool
    # then waits for ever): each try is bounded, and a busy machine has 30 s.
    while [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        main=$(window 'Tarvik v1.0') && return 0
        if box=$(window '[^ ]+'); then
            timeout 2 xdotool windowactivate --sync "$box" key Return 2>/dev/null
        fi
        sleep 0.1
    done
    fail "the main window did not come up within 30 s"
    what_is_on_screen "$work/tarvik.log" "$tarvik_pid"
    kill "$tarvik_pid" 2>/dev/null || true
    return 1
}

# Each activation bounded, as openbox may not take the window.
press() {
    timeout 5 xdotool windowactivate --sync "$main" key --clearmodifiers "$1" ||
        fail "$1: the main window was not activated within 5 s"
}

# Ctrl+A, then the About window closed through its frame: once it has been
# seen, every key pressed before it has been handled.
about_and_back() {
    press ctrl+a
    wait_for window 'About...' || fail "Ctrl+A opened no About window"
    timeout 5 xdotool windowactivate --sync "$(window 'About...')" key alt+F4 ||
        fail "the About window was not activated within 5 s"
    wait_for sh -c "! xdotool search --onlyvisible --name '^About...\$'" || fail "the About window did not close"
}

# Ctrl+Z ends the program; it must end well (the sanitizers check at exit)
# and have printed nothing.
close_and_check() {
    local what=$1 code=0
    press ctrl+z
    if ! wait_for sh -c "! kill -0 $tarvik_pid"; then
        fail "$what: Ctrl+Z did not end the program"
        kill -KILL "$tarvik_pid"
    fi
    wait "$tarvik_pid" || code=$?
    [ "$code" -eq 0 ] || fail "$what: the program ended with status $code"
    if [ -s "$work/tarvik.log" ]; then
        fail "$what: the program printed:"
        cat "$work/tarvik.log"
    fi
}

# By the end of the title: Qt writes the title's UTF-8 into the Latin-1 WM_NAME
# that xdotool reads, so the dash does not match.
help_windows() { xdotool search --onlyvisible --name '^Tarvik .* pomoc$' | wc -l; }
help_windows_are() { [ "$(help_windows)" -eq "$1" ]; }

# The program's own help comes up, once however often Help is chosen, and
# Esc closes it.
own_help() {
    local what=$1
    press ctrl+h
    wait_for help_windows_are 1 || { fail "$what: Help showed no help window"; return; }
    press ctrl+h
    # The second Help's answer comes once its launcher has given up; a
    # window it shows is up once the About window, asked for after, has
    # come and gone (the program and the window manager take them in turn).
    wait_for sh -c '! pgrep -x xdg-open' || fail "$what: the launcher of a second Help did not end within 10 s"
    about_and_back
    [ "$(help_windows)" -eq 1 ] || fail "$what: a second Help left $(help_windows) help windows"
    timeout 5 xdotool windowactivate --sync "$(window 'Tarvik .* pomoc')" key Escape ||
        fail "$what: the help window was not activated within 5 s"
    wait_for help_windows_are 0 || fail "$what: Esc did not close the help window"
}

# With a launcher: Help hands the working folder's file to it; once the
# folder is deleted, Help asks for nothing and shows its own.
mkdir -p "$work/folder"
: >"$work/folder/help.hlp"
if start "$work/folder" "$work/launcher:/usr/bin:/bin"; then
    press ctrl+h
    wait_for grep -qxF "file://$work/folder/help.hlp" "$work/opened" ||
        fail "Help did not ask for the working folder's help.hlp; asked: $(cat "$work/opened")"
    [ "$(help_windows)" -eq 0 ] || fail "Help showed its own window beside the help file"
    rm -r "$work/folder"
    own_help "in a deleted folder"
    about_and_back
    [ "$(wc -l <"$work/opened")" -eq 1 ] ||
        fail "Help in a deleted folder asked for: $(tail -n +2 "$work/opened")"
    close_and_check "with a launcher"
fi

# Without one, in a folder without help.hlp: the program's own help.
if start "$work/home" "$work/nothing"; then
    own_help "without a help file"
    about_and_back
    [ -s "$work/opened" ] && fail "Help without a help file asked for: $(cat "$work/opened")"
    close_and_check "without a launcher"
fi

# A help.hlp, and nothing on the desktop that opens it: the program's own
# help, as without the file.
mkdir -p "$work/with-help"
: >"$work/with-help/help.hlp"
if start "$work/with-help" "$work/nothing"; then
    own_help "help.hlp, no launcher"
    close_and_check "help.hlp, no launcher"
fi
if [ ! -x /usr/bin/xdg-open ]; then
    fail "xdg-open (package xdg-utils) is not installed: the desktop's own launcher is not tried"
elif start "$work/with-help" "/usr/bin:/bin"; then
    # xdg-open looks for an application in the data folders of the home
    # and the system; Debian has none for application/winhlp.
    own_help "help.hlp, xdg-open with no application for it"
    close_and_check "help.hlp, xdg-open with no application for it"
fi

# Environments a user may well have, with the tune playing through a sound
# server of the test's own (libpulse reads its cookie from the home).
start_pulseaudio "$work" >/dev/null
cp "$tune" "$work/home/muza.mid"
mkdir -p "$work/read-only-home"
chmod 555 "$work/read-only-home"
read_only_home=$work/read-only-home
# Root writes wherever the mode bits say no; a folder of /proc refuses it too.
[ "$(id -u)" -eq 0 ] && read_only_home=/proc/self/fdinfo

# in_environment WHAT ENV...: started in the home with the tune, the given
# environment (env's options and assignments) on top of the session's.
in_environment() {
    local what=$1 _
    shift
    touch "$work/started"
    (cd "$work/home" && exec env -u QT_LOGGING_RULES -u QT_LOGGING_CONF "$@" QT_QPA_PLATFORM=xcb "$tarvik") \
        >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    pids+=("$tarvik_pid")
    wait_up_to 30 window 'Tarvik v1.0' || {
        fail "$what: the main window did not come up within 30 s"
        what_is_on_screen "$work/tarvik.log" "$tarvik_pid"
        kill "$tarvik_pid" 2>/dev/null || true
        return
    }
    main=$(window 'Tarvik v1.0')
    # The tune's output opens once the window is up.
    wait_up_to 30 sh -c "pactl list short sink-inputs | grep -q ." ||
        fail "$what: the tune's stream did not reach the sound server within 30 s"
    close_and_check "$what"
    # It writes no files, in the home or the runtime folder.
    written=$(find "$work/home" "$XDG_RUNTIME_DIR" -newer "$work/started")
    [ -z "$written" ] || fail "$what: the program wrote: $written"
}
in_environment "read-only home" HOME="$read_only_home"
# (Where there is no HOME, the libraries take the account's home: kept to the test's.)
in_environment "no home" -u HOME XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
in_environment "LC_ALL=1234" HOME="$work/home" LC_ALL=1234
exit $status
