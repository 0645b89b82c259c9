#!/bin/bash
# Build the suite (x86_64) and start the main program under Wine on the local X display
# (or on a private Xvfb screen when there is none).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$QUENTA_TOOLS/build.sh" x86_64
B=$QUENTA_ROOT/build/x86_64-w64-mingw32
main=$(find "$B" -name qvrdo.exe -print -quit)
"$QUENTA_TOOLS/wine.sh" start "$B"
trap '"$QUENTA_TOOLS/wine.sh" stop "$B"' EXIT
if [ -z "$main" ]; then
  echo "qvrdo is not built yet. What runs so far: the launcher tenrik (it needs the updater and"
  echo "the outside ui.dll; its tests use stand-ins) and the UI kit. Showing the kit's demo dialog"
  echo "on the build's Xvfb screen and saving a picture of it."
  bash "$QUENTA_ROOT/platform/uikit/tests/demo/demo_shot.sh" "$B" "$B/platform/uikit/uikit_demo.exe" \
    "$B/screenshots/uikit_demo.png"
  exit 0
fi
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: the program draws on the private Xvfb screen $(cat "$B/wine/display")."
QUENTA_SCREEN=1 QUENTA_BUILD_DIR=$B "$QUENTA_TOOLS/wine.sh" run "$main" "$@"
