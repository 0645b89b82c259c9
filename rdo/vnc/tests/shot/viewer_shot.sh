#!/bin/bash
# Shows a VNC session in a plain parent window on the build's test screen and saves a PNG.
#   viewer_shot.sh BUILDDIR SHOT_EXE OUT_PNG
# Bounded: the program ends itself after 60 s; this script gives up after 30 s of waiting.
set -euo pipefail
B=$1; EXE=$2; OUT=$3
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../../tools" && pwd)
export QUENTA_BUILD_DIR=$B QUENTA_SCREEN=1
ready=$B/vnc_viewer_shot.ready; stop=$B/vnc_viewer_shot.stop
rm -f "$ready" "$stop"
mkdir -p "$(dirname "$OUT")"
"$TOOLS/wine.sh" run "$EXE" 'Q:\vnc_viewer_shot.ready' 'Q:\vnc_viewer_shot.stop' &
pid=$!
cleanup() { touch "$stop"; sleep 1; kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 300); do
  [ -s "$ready" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "viewer ended before it was ready" >&2; exit 1; }
  sleep 0.1
done
[ -s "$ready" ] || { echo "viewer window did not come up" >&2; exit 1; }
read -r x y w h < "$ready"
"$TOOLS/wine.sh" screenshot "$OUT.screen.png"
convert "$OUT.screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$OUT"
rm -f "$OUT.screen.png"
touch "$stop"
trap - EXIT
wait "$pid"
echo "screenshot: $OUT (${w}x${h})"
