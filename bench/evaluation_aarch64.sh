#!/usr/bin/env bash
# The evaluation on aarch64, run under qemu-user: its unit tests (every
# selection against the slow exact model, every N x factor, the half-way
# values), built together with GoogleTest's sources for aarch64; then the
# timing loop of evaluation_timing.cpp for aarch64 and for this machine.
# Target: the whole space in at most 0.5 of snprintf's time. The emulated
# figure is a ratio of two emulated runs: only the ratio means anything.
# Takes a few minutes, most of it building GoogleTest for aarch64.
#
#   bench/evaluation_aarch64.sh [REPETITIONS]    (default 3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
repetitions=${1:-3}
cross=aarch64-linux-gnu-g++
gtest=/usr/src/googletest
for tool in "$cross" qemu-aarch64 g++; do
    command -v "$tool" >/dev/null || { echo "evaluation_aarch64.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Static, so that qemu-user needs no aarch64 libraries at run time.
flags=(-std=c++20 -O2 -pthread -I "$root")
evaluation=("$root"/evaluation/*.cpp)

echo "building the evaluation's tests for aarch64"
"$cross" "${flags[@]}" -static \
    -I "$gtest/googletest/include" -I "$gtest/googletest" -I "$gtest/googlemock/include" -I "$gtest/googlemock" \
    "${evaluation[@]}" "$root"/tests/evaluation/tst_*.cpp \
    "$gtest/googletest/src/gtest-all.cc" "$gtest/googlemock/src/gmock-all.cc" "$gtest/googletest/src/gtest_main.cc" \
    -o "$work/tst_evaluation"
qemu-aarch64 "$work/tst_evaluation" --gtest_brief=1

"$cross" "${flags[@]}" -static "${evaluation[@]}" "$here/evaluation_timing.cpp" -o "$work/timing_aarch64"
g++ "${flags[@]}" "${evaluation[@]}" "$here/evaluation_timing.cpp" -o "$work/timing_native"
echo "$(uname -m), native:"
"$work/timing_native" "$repetitions"
echo "aarch64, under qemu-user:"
qemu-aarch64 "$work/timing_aarch64" "$repetitions"
