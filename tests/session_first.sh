#!/bin/bash
# The start_ functions of tests/desktop.bash start no server before
# private_session has given the script a runtime folder and a home of its
# own, nor once either has been changed since: they say so and end the
# script. Stand-ins for the servers on the PATH leave a mark if they run.
# usage: session_first.sh WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work/servers" && work=$(realpath "$work")
for server in Xvfb pulseaudio openbox; do
    printf '#!/bin/sh\ntouch %q\n' "$work/$server-ran" >"$work/servers/$server"
    chmod +x "$work/servers/$server"
done

status=0
# usage: refused FUNCTION SESSION: FUNCTION's start, after SESSION (none,
# home changed, runtime changed), is refused.
refused() {
    local function=$1 session=$2 code
    (
        unset TARVIK_PRIVATE_SESSION
        source "$here/desktop.bash"
        export PATH=$work/servers:$PATH
        case $session in
        "home changed") private_session "$work/session" && export HOME=$work ;;
        "runtime changed") private_session "$work/session" && export XDG_RUNTIME_DIR=$work ;;
        esac
        "$function" "$work"
        exit 0
    ) >"$work/said" 2>&1
    code=$?
    if [ "$code" -ne 1 ] || ! grep -qx "$function: no private runtime folder and home (private_session WORK_DIR comes first)" \
        "$work/said" || compgen -G "$work/*-ran" >/dev/null; then
        echo "FAIL: $function with $session: status $code, started $(cd "$work" && echo *-ran), said: $(cat "$work/said")"
        status=1
    fi
    rm -f "$work"/*-ran
}
for function in start_xvfb start_pulseaudio start_openbox; do
    for session in none "home changed" "runtime changed"; do
        refused "$function" "$session"
    done
done
exit $status
