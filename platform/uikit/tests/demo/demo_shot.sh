#!/bin/bash
# Shows the kit's demo dialog on the build's test screen and saves PNGs of it: OUT_PNG with its
# first page, and beside it OUT_PNG's name with "_controls" for the page of further controls and
# "_tiles" for the page of server tiles and HTML text, "_extra" to "_extra5" for the extra controls' pages.
#   demo_shot.sh BUILDDIR DEMO_EXE OUT_PNG
# Bounded: the demo ends itself after 60 s; this script gives up after 30 s of waiting per picture.
set -euo pipefail
B=$1; EXE=$2; OUT=$3
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../../tools" && pwd)
export QUENTA_BUILD_DIR=$B QUENTA_SCREEN=1
ready=$B/uikit_demo.ready; stop=$B/uikit_demo.stop
mkdir -p "$(dirname "$OUT")"

shoot() {  # PAGE PNG
  local page=$1 png=$2 pid
  rm -f "$ready" "$stop"
  "$TOOLS/wine.sh" run "$EXE" 'Q:\uikit_demo.ready' 'Q:\uikit_demo.stop' "$page" &
  pid=$!
  trap 'touch "$stop"; sleep 1; kill '"$pid"' 2>/dev/null || true' EXIT
  for _ in $(seq 300); do
    [ -s "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "demo ended before it was ready" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$ready" ] || { echo "demo window did not come up" >&2; exit 1; }
  read -r x y w h < "$ready"
  "$TOOLS/wine.sh" screenshot "$png.screen.png"
  convert "$png.screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$png"
  rm -f "$png.screen.png"
  touch "$stop"
  trap - EXIT
  wait "$pid"
  echo "screenshot: $png (${w}x${h})"
}

shoot 0 "$OUT"
shoot 2 "${OUT%.png}_controls.png"
shoot 3 "${OUT%.png}_tiles.png"
shoot 4 "${OUT%.png}_extra.png"
for page in 5 6 7 8; do shoot $page "${OUT%.png}_extra$((page - 3)).png"; done
