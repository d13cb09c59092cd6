#!/bin/bash
# The tests that start servers of their own, on a loaded machine: twice as
# many busy loops as there are processors, and meanwhile the labels desktop,
# sound and install of a build tree, one after the other, RUNS times in a
# row. Prints each label's time and result; each run's output is kept in
# BUILD_DIR/under-load/. Not a test of its own (ctest does not run it).
#
# usage: tests/under-load.sh BUILD_DIR [RUNS] [LOOPS]
#   RUNS 3 unless given; LOOPS twice nproc unless given (0: no load)
set -euo pipefail
build=$(realpath "$1")
runs=${2:-3}
loops=${3:-$((2 * $(nproc)))}
[ -f "$build/CTestTestfile.cmake" ] || { echo "under-load.sh: $build is no build tree with tests" >&2; exit 1; }
logs=$build/under-load
mkdir -p "$logs"

busy=()
stop_busy() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
trap stop_busy EXIT
trap "exit 130" INT TERM
for ((i = 0; i < loops; i++)); do
    (while :; do :; done) &
    busy+=($!)
done

echo "$loops busy loops on $(nproc) processors, $runs runs; logs in $logs"
failed=0
for ((run = 1; run <= runs; run++)); do
    for label in desktop sound install; do
        log=$logs/run$run-$label.log
        start=$EPOCHREALTIME
        result=passed
        (cd "$build" && ctest -L "^$label\$" --output-on-failure -V) >"$log" 2>&1 || { result=FAILED; failed=1; }
        seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
        printf 'run %d  %-8s %-7s %7s s  load %s\n' "$run" "$label" "$result" "$seconds" "$(cut -d' ' -f1 /proc/loadavg)"
        [ "$result" = passed ] || grep -E '^[[:space:]]+[0-9]+ - ' "$log" | sed 's/^/    /'
    done
done
exit $failed
