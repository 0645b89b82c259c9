#!/bin/bash
# Configure and build one target: build.sh [x86_64|i686] [extra cmake args...]
# The build folder is build/<triple> in the clone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
ARCH=${1:-x86_64}; shift || true
T=$ARCH-w64-mingw32
"$QUENTA_TOOLS/setup.sh" "$T"
B=$QUENTA_ROOT/build/$T
cmake -S "$QUENTA_ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_TOOLCHAIN_FILE="$QUENTA_ROOT/cmake/toolchain-$T.cmake" \
  -DDEPS_PREFIX="$(readlink -f "$DEPS_CACHE/current")/$T" "$@" >/dev/null
cmake --build "$B" -j"$(nproc)"
