#!/bin/bash
# Runs a test program on the build's test screen and takes the screenshots it asks for.
#   screenshot_host.sh BUILDDIR EXE [ARGS...]
# The program writes "NAME X Y WIDTH HEIGHT" (screen pixels) to the file `request` in the
# folder named by QUENTA_SHOT_EXCHANGE and waits for `done`; this script saves that area of the
# screen as BUILDDIR/screenshots/NAME.png. The program's exit code is this script's.
set -uo pipefail
B=$(cd "$1" && pwd); EXE=$2; shift 2
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)
export QUENTA_BUILD_DIR=$B QUENTA_SCREEN=1
X=$B/screenshot-requests/$$
rm -rf "$X"; mkdir -p "$X" "$B/screenshots"
export QUENTA_SHOT_EXCHANGE="Q:\\screenshot-requests\\$$"
"$TOOLS/wine.sh" run "$EXE" "$@" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$X/request" ]; then
    read -r name x y w h < "$X/request"
    rm -f "$X/request"
    if "$TOOLS/wine.sh" screenshot "$X/screen.png" "$B" &&
       convert "$X/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$B/screenshots/$name.png"; then
      echo "screenshot: $B/screenshots/$name.png (${w}x${h})"
    fi
    touch "$X/done"
  fi
  sleep 0.1
done
wait "$pid"
rc=$?
rm -rf "$X"
exit $rc
