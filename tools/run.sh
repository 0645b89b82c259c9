#!/bin/bash
# Build the suite (x86_64) and start the remote desktop manager qvrdo under Wine: on your own X
# display when DISPLAY names one that answers, otherwise on the build's private Xvfb screen (the
# script then says how to take a picture of it). It runs from the build's demo folder
# "qvrdo-demo", beside a demo session database "rdo" with a few saved servers that this script
# writes there the first time (a test fixture, never shipped; delete the folder to start over).
# Arguments are passed to qvrdo (its JSON command line). The script returns when qvrdo's window
# is closed; Ctrl+C (or SIGTERM) ends qvrdo, Wine and the private screen.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$QUENTA_TOOLS/build.sh" x86_64
B=$QUENTA_ROOT/build/x86_64-w64-mingw32
main=$B/rdo/qvrdo/qvrdo.exe
demo_db=$B/rdo/qvrdo/qvrdo_demo_db.exe
if [ ! -f "$main" ] || [ ! -f "$demo_db" ]; then
  echo "qvrdo (or its demo database writer) is not built: see the build output above." >&2
  exit 1
fi
"$QUENTA_TOOLS/wine.sh" start "$B"
trap '"$QUENTA_TOOLS/wine.sh" stop "$B"' EXIT
D=$B/qvrdo-demo
mkdir -p "$D"
cp -f "$main" "$D/qvrdo.exe"
if [ ! -f "$D/rdo" ]; then
  QUENTA_BUILD_DIR=$B "$QUENTA_TOOLS/wine.sh" run "$demo_db" 'Q:\qvrdo-demo\rdo' 14
fi

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  screen=desktop
  echo "qvrdo opens on your display $DISPLAY. Close its window or press Ctrl+C here to end it."
else
  screen=1
  xvfb=$("$QUENTA_TOOLS/wine.sh" display "$B")
  [ -z "${DISPLAY:-}" ] || echo "DISPLAY=$DISPLAY does not answer."
  cat <<TEXT
No display of yours: qvrdo draws on the build's private screen $xvfb (1280x800).
  Take a picture of it:  $QUENTA_TOOLS/wine.sh screenshot /tmp/qvrdo.png $B
Press Ctrl+C here to end qvrdo, Wine and the private screen.
TEXT
fi

# Wine turns SIGINT into nothing a window program notices, and bash runs a trap only once its
# foreground child returns: run Wine in the background and end the whole prefix on a signal.
QUENTA_SCREEN=$screen QUENTA_BUILD_DIR=$B "$QUENTA_TOOLS/wine.sh" run "$D/qvrdo.exe" "$@" &
program=$!
prefix=$(QUENTA_SCREEN=$screen "$QUENTA_TOOLS/wine.sh" prefix "$B")
end_program() {
  trap - INT TERM
  echo "Ending qvrdo." >&2
  WINEPREFIX=$prefix /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exit 130
}
trap end_program INT TERM
wait "$program"
