#!/bin/bash
# One-time machine set-up, idempotent (seconds when everything is in place):
# Debian packages, the cross-built dependencies (cached outside the clone) and the Wine prefixes.
#   setup.sh [TRIPLE...]     default: x86_64-w64-mingw32
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 xvfb xcompmgr x11-apps xdotool imagemagick fonts-wqy-microhei
  libz-mingw-w64-dev libboost-dev libstb-dev googletest
  nasm tcl cmake ninja-build python3 dpkg-dev xz-utils ca-certificates
  x11vnc libvncserver-dev x11proto-dev gcc g++ osslsigncode openssl locales clang-format
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing ${#missing[@]} packages: ${missing[*]}"
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Tests with Chinese text run Wine under a Chinese locale (ANSI code page 936) while file
# names stay UTF-8 on the host: the host needs that locale compiled.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "[setup] generating the zh_CN.UTF-8 locale"
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

"$QUENTA_TOOLS/build-deps.sh" "${@:-x86_64-w64-mingw32}"
"$QUENTA_TOOLS/wine.sh" init
