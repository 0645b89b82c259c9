# Shared locations of the project's caches; sourced by the other scripts.
# Everything heavy lives outside the clone so a fresh clone reuses it.
QUENTA_CACHE=${QUENTA_CACHE:-$HOME/.cache/quenta}
DEPS_CACHE=${DEPS_CACHE:-$QUENTA_CACHE/deps}
QUENTA_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QUENTA_ROOT=$(cd "$QUENTA_TOOLS/.." && pwd)
export QUENTA_CACHE DEPS_CACHE QUENTA_TOOLS QUENTA_ROOT

# quenta_lock FILE: hold an exclusive lock on FILE until the calling script exits; say so when
# another set-up holds it.
quenta_lock() {
  mkdir -p "$(dirname "$1")"
  exec 9>"$1"
  flock -n 9 || { echo "[setup] waiting for another set-up using $(dirname "$1")" >&2; flock 9; }
}
