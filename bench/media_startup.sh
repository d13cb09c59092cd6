#!/usr/bin/env bash
# The start-up benchmark of bench/startup.sh once more, with the tune: Tarvik
# opens and plays "muza.mid" on a PulseAudio null sink while its window is
# built. Target: at most 1.5 times the bare Qt window.
#
#   bench/media_startup.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ -x "$here/startup.sh" ] || { echo "media_startup.sh: bench/startup.sh is missing" >&2; exit 1; }
source "$here/pulse-server.bash"

echo "with the tune playing (PulseAudio null sink):"
"$here/startup.sh" "$@"
echo "  target with the tune: Tarvik's time at most 1.5"
