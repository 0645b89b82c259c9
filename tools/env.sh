# Shared locations of the project's caches; sourced by the other scripts.
# Everything heavy lives outside the clone so a fresh clone reuses it.
QUENTA_CACHE=${QUENTA_CACHE:-$HOME/.cache/quenta}
DEPS_CACHE=${DEPS_CACHE:-$QUENTA_CACHE/deps}
QUENTA_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QUENTA_ROOT=$(cd "$QUENTA_TOOLS/.." && pwd)
export QUENTA_CACHE DEPS_CACHE QUENTA_TOOLS QUENTA_ROOT
