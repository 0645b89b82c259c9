#!/bin/bash
# Build the x86_64 target and run every test under Wine: test.sh [ctest args...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$QUENTA_TOOLS/build.sh" x86_64
cd "$QUENTA_ROOT/build/x86_64-w64-mingw32"
exec ctest --output-on-failure -j"$(nproc)" "$@"
