#!/usr/bin/env bash
# The speaker through the real SDL backend and SDL's disk audio driver: SHOTS shot
# sweeps (default 100, 0.515 s each) captured with the backend's audio log, then
# analysed: each tone's length, its strongest folded harmonic, the delay of every
# change and its drift. SDL_DISKAUDIODELAY, if set, is the driver's sleep per buffer
# in ms (by default one buffer's length, so the device runs near real time). KEEP, if
# set, is a directory in which the capture and the log are kept. SILENT_FRAMES (default
# 24) follow each sweep; 100 or more let the audio side rest before every shot.
# Usage: bench/speaker.sh [BUILD_DIR] [SHOTS] [SILENT_FRAMES]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
shots="${2:-100}"
silent="${3:-24}"
cmake -S "$here" -B "$build" -DZADER_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zader_speaker_capture zader_speaker_analyse \
    >/dev/null
build="$(cd "$build" && pwd)"
work="${KEEP:-$(mktemp -d)}"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
ZADER_AUDIO_LOG="$work/speaker.log" "$build/zader_speaker_capture" "$work/speaker.raw" "$shots" "$silent" \
    2>/dev/null
"$build/zader_speaker_analyse" "$work/speaker.raw" "$work/speaker.log"
