# Sourced by the music benchmarks: a sound server of their own, started as
# the tests start theirs (start_pulseaudio, tests/desktop.bash), on a private
# runtime folder, and stopped on exit.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/desktop.bash"
pulse_runtime=$(mktemp -d)
chmod 700 "$pulse_runtime"
stop_pulse() {
    stop_background
    rm -rf "$pulse_runtime"
}
trap stop_pulse EXIT
private_session "$pulse_runtime"
start_pulseaudio "$pulse_runtime" >&2
