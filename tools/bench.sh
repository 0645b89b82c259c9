#!/bin/bash
# Build the x86_64 target and run every benchmark under Wine (bench/ and the platform
# libraries' own): bench.sh [name filter]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
B=$QUENTA_ROOT/build/x86_64-w64-mingw32
if [ -z "${QUENTA_BENCH_NO_BUILD:-}" ]; then "$QUENTA_TOOLS/build.sh" x86_64; fi
"$QUENTA_TOOLS/wine.sh" start "$B" >/dev/null
trap '"$QUENTA_TOOLS/wine.sh" stop "$B" >/dev/null' EXIT
status=0
for exe in "$B"/bench/*.exe "$B"/platform/*/*_bench.exe; do
  name=$(basename "$exe" .exe)
  case "$name" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $name"
  QUENTA_BUILD_DIR=$B "$QUENTA_TOOLS/wine.sh" run "$exe" || status=1
done
exit $status
