#!/bin/bash
# Build the suite (x86_64) and start the remote desktop manager qvrdo under Wine on the local X
# display (or on a private Xvfb screen when there is none). It runs from the build's demo folder
# "qvrdo-demo", beside a demo session database "rdo" with a few saved servers that this script
# writes there the first time (a test fixture, never shipped; delete the folder to start over).
# Arguments are passed to qvrdo (its JSON command line).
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
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: the program draws on the private Xvfb screen $(cat "$B/wine/display")."
QUENTA_SCREEN=1 QUENTA_BUILD_DIR=$B "$QUENTA_TOOLS/wine.sh" run "$D/qvrdo.exe" "$@"
