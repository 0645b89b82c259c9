#!/bin/bash
# Shows the kit's demo dialog on the build's test screen and saves a PNG of it.
#   demo_shot.sh BUILDDIR DEMO_EXE OUT_PNG
# Bounded: the demo ends itself after 60 s; this script gives up after 30 s of waiting.
set -euo pipefail
B=$1; EXE=$2; OUT=$3
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../../tools" && pwd)
export QUENTA_BUILD_DIR=$B QUENTA_SCREEN=1
ready=$B/uikit_demo.ready; stop=$B/uikit_demo.stop
rm -f "$ready" "$stop"
mkdir -p "$(dirname "$OUT")"
"$TOOLS/wine.sh" run "$EXE" 'Q:\uikit_demo.ready' 'Q:\uikit_demo.stop' &
pid=$!
cleanup() { touch "$stop"; sleep 1; kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 300); do
  [ -s "$ready" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "demo ended before it was ready" >&2; exit 1; }
  sleep 0.1
done
[ -s "$ready" ] || { echo "demo window did not come up" >&2; exit 1; }
read -r x y w h < "$ready"
"$TOOLS/wine.sh" screenshot "$OUT.screen.png"
convert "$OUT.screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$OUT"
rm -f "$OUT.screen.png"
touch "$stop"
trap - EXIT
wait "$pid"
echo "screenshot: $OUT (${w}x${h})"
