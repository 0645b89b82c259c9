#!/bin/bash
# Runs a test program under Wine with its standard error in a file that the program can read
# back: Wine writes the debug channels of every process the program starts (with WINEDEBUG set
# in their environment) to that same standard error.
#   trace_host.sh BUILDDIR EXE [ARGS...]
# The program finds the file as QUENTA_TRACE_FILE (a path on drive Q:). Headless prefix only.
# The program's exit code is this script's; its standard output is printed after it ends.
set -uo pipefail
B=$(cd "$1" && pwd); EXE=$(readlink -f "$2"); shift 2
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)
export QUENTA_BUILD_DIR=$B
unset QUENTA_SCREEN DISPLAY
export WINEPREFIX
WINEPREFIX=$("$TOOLS/wine.sh" prefix "$B")
[ -f "$WINEPREFIX/.ready" ] || { echo "trace_host.sh: no prefix in $B (ctest starts it)" >&2; exit 2; }
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
T=$B/trace-exchange/$$
rm -rf "$T"; mkdir -p "$T"
export QUENTA_TRACE_FILE="Q:\\trace-exchange\\$$\\trace.txt"
rel=${EXE#"$B"/}
# Output to files, never a pipe: service processes that Wine starts lazily keep what they
# inherit open for as long as the wineserver lives.
/usr/lib/wine/wine64 "Q:\\${rel//\//\\}" "$@" >"$T/out.txt" 2>"$T/trace.txt" </dev/null
rc=$?
cat "$T/out.txt"
rm -rf "$T"
exit $rc
