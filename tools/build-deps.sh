#!/bin/bash
# Cross-build the static dependencies into a cache outside the clone, keyed by this recipe.
#   build-deps.sh [TRIPLE...]       default x86_64-w64-mingw32; a warm cache returns at once
# env: DEPS_CACHE (see env.sh), JOBS (default nproc)
# Sources are Debian's source packages, fetched through a private apt configuration so the
# system's own apt set-up stays untouched.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
CACHE=$DEPS_CACHE; JOBS=${JOBS:-$(nproc)}
TRIPLES=${*:-x86_64-w64-mingw32}
SRC=$CACHE/src; mkdir -p "$SRC"
log() { echo "[$(date +%T)] $*"; }
# One set-up at a time per cache: this script deletes and rebuilds shared folders of it. A second
# caller waits here, then finds the cache warm.
quenta_lock "$CACHE/.lock"

# ---- 1. sources: Debian source packages via a private apt config (system config untouched)
A=$CACHE/apt; mkdir -p "$A/parts" "$A/lists/partial"
sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$A/parts/debsrc.sources"
APTOPTS=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$A/parts" -o Dir::State::Lists="$A/lists"
         -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
need() { ls "$SRC"/$1 >/dev/null 2>&1; }
if ! need 'openssl_3.0.*.orig.tar.gz' || ! need 'libjsoncpp_1.9.5.orig.tar.gz' || ! need 'sqlite3_3.40.*.orig.tar.xz' || ! need 'libjpeg-turbo_2.1.5.orig.tar.gz'; then
  log "apt-get update (deb-src, private lists)"
  apt-get "${APTOPTS[@]}" update -qq || log "warning: apt-get update reported an error"
  for p in openssl libjsoncpp sqlite3 libjpeg-turbo; do
    (cd "$SRC" && apt-get "${APTOPTS[@]}" source --download-only -qq "$p") || log "warning: apt-get source $p reported an error (orig tarball may still be there)"
  done
fi
# The newest source archive matching a pattern, or a stop with one line that names it.
tarball() {
  local f; f=$(find "$SRC" -maxdepth 1 -name "$1" ! -name '*www*' | sort -V | tail -1)
  [ -n "$f" ] || { echo "build-deps: missing source archive $SRC/$1 (from Debian's source package $2)" >&2; return 1; }
  echo "$f"
}
OSSL_TGZ=$(tarball 'openssl_3.0.*.orig.tar.gz' openssl)
SQLITE_TXZ=$(tarball 'sqlite3_3.40.*.orig.tar.xz' sqlite3)
JSONCPP_TGZ=$(tarball 'libjsoncpp_1.9.5.orig.tar.gz' libjsoncpp)
JPEG_TGZ=$(tarball 'libjpeg-turbo_2.1.5.orig.tar.gz' libjpeg-turbo)
KEY=$( (cat "$0"; basename "$OSSL_TGZ"; basename "$SQLITE_TXZ"; x86_64-w64-mingw32-gcc-posix --version | head -1) | sha256sum | cut -c1-12)
log "recipe key $KEY"
U=$CACHE/unpacked; mkdir -p "$U"
unpack() { [ -d "$U/$2" ] || tar -C "$U" -xf "$1"; }
unpack "$OSSL_TGZ" "$(basename "$OSSL_TGZ" .orig.tar.gz | tr _ -)"
OSSL_DIR=$U/$(basename "$OSSL_TGZ" .orig.tar.gz | tr _ -)
unpack "$JSONCPP_TGZ" jsoncpp-1.9.5
unpack "$SQLITE_TXZ" sqlite3-3.40.1
unpack "$JPEG_TGZ" libjpeg-turbo-2.1.5

# ---- 2. sqlite amalgamation (host tools + tclsh), once
AM=$CACHE/sqlite-amalg
if [ ! -f "$AM/sqlite3.c" ]; then
  log "sqlite amalgamation"; rm -rf "$AM"; mkdir -p "$AM"
  (cd "$AM" && "$U/sqlite3-3.40.1/configure" --disable-tcl >/dev/null && make -j"$JOBS" sqlite3.c >/dev/null)
fi

for T in $TRIPLES; do
  P=$CACHE/$KEY/$T; B=$CACHE/build/$T
  [ -f "$P/.done" ] && { log "$T: cached at $P"; continue; }
  rm -rf "$P" "$B"; mkdir -p "$P" "$B"
  TC=$B/toolchain.cmake
  cat > "$TC" <<TCEOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${T%%-*})
set(CMAKE_C_COMPILER $T-gcc-posix)
set(CMAKE_CXX_COMPILER $T-g++-posix)
set(CMAKE_RC_COMPILER $T-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$T $P)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TCEOF
  CM=(-DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DBUILD_SHARED_LIBS=OFF)
  case $T in x86_64*) OT=mingw64;; *) OT=mingw;; esac

  log "$T: openssl (libcrypto)"
  mkdir -p "$B/openssl" && cd "$B/openssl"
  # no-autoload-config: the built-in configuration folder names a path on the user's current
  # drive that anyone can create; the programs never read a configuration file.
  "$OSSL_DIR/Configure" $OT --cross-compile-prefix=$T- --prefix="$P" --libdir=lib --openssldir="$P/ssl" \
      no-shared no-tests no-engine no-module no-legacy no-dso no-autoload-config >/dev/null
  make -j"$JOBS" build_generated >/dev/null && make -j"$JOBS" libcrypto.a >/dev/null  # (libcrypto.pc target drags in apps/libssl)
  mkdir -p "$P/include/openssl" "$P/lib/pkgconfig"
  cp "$OSSL_DIR"/include/openssl/*.h include/openssl/*.h "$P/include/openssl/"; cp libcrypto.a "$P/lib/"

  log "$T: jsoncpp"
  cmake -S "$U/jsoncpp-1.9.5" -B "$B/jsoncpp" "${CM[@]}" -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
      -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_EXAMPLE=OFF >/dev/null
  cmake --build "$B/jsoncpp" -j"$JOBS" >/dev/null && cmake --install "$B/jsoncpp" >/dev/null

  log "$T: libjpeg-turbo"
  cmake -S "$U/libjpeg-turbo-2.1.5" -B "$B/libjpeg" "${CM[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
      -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON >/dev/null
  cmake --build "$B/libjpeg" -j"$JOBS" >/dev/null && cmake --install "$B/libjpeg" >/dev/null

  log "$T: googletest"
  cmake -S /usr/src/googletest -B "$B/gtest" "${CM[@]}" -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$B/gtest" -j"$JOBS" >/dev/null && cmake --install "$B/gtest" >/dev/null

  log "$T: sqlite"
  $T-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_DQS=0 -c "$AM/sqlite3.c" -o "$B/sqlite3.o"
  $T-ar rcs "$P/lib/libsqlite3.a" "$B/sqlite3.o"; cp "$AM/sqlite3.h" "$AM/sqlite3ext.h" "$P/include/"

  touch "$P/.done"; rm -rf "$B"; log "$T: done -> $P"
done
ln -sfn "$KEY" "$CACHE/current"
