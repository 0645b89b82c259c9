#!/bin/bash
# The project's Wine prefixes, servers and test screen.
#   wine.sh init                 create the template prefixes once (cached outside the clone)
#   wine.sh start BUILDDIR       give the build folder its own prefixes (copies of the templates),
#                                map it as drive Q:, start their wineservers and an Xvfb screen
#                                with a compositor (layered windows blend as on Windows)
#   wine.sh stop BUILDDIR        stop what start started, never anybody else's servers
#   wine.sh run EXE ARGS...      run a Windows program (the CMAKE_CROSSCOMPILING_EMULATOR)
#   wine.sh screenshot FILE [BUILDDIR]  save a PNG of the build's Xvfb screen
#   wine.sh prefix [BUILDDIR]    print the prefix that run would use
#   wine.sh display [BUILDDIR]   print the build's private Xvfb display
# BUILDDIR for run/screenshot/prefix comes from QUENTA_BUILD_DIR, else from the program's path
# (or the given folder, else the current one) and the folders above it.
# QUENTA_SCREEN=1 selects the prefix that draws on the Xvfb screen; otherwise the headless one
# (Wine's null graphics driver). QUENTA_SCREEN=desktop draws on the caller's own DISPLAY, in a
# third prefix (made by run on first use), so a person's desktop never shares a wineserver with
# the tests' screen. The driver and display are fixed per wineserver session, hence the prefixes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
W=/usr/lib/wine/wine64; WS=/usr/lib/wine/wineserver64
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}

make_template() {  # $1 folder, $2 graphics driver (null or x11)
  local p=$1 tmp=$1.tmp.$$
  [ -f "$p/.ready" ] && return 0
  rm -rf "$tmp"; mkdir -p "$tmp"
  WINEPREFIX=$tmp $W wineboot --init </dev/null >/dev/null 2>&1
  if [ "$2" = null ]; then
    WINEPREFIX=$tmp $W reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  fi
  # A crash ends the program at once: no debugger dialog waiting on a screen nobody watches.
  WINEPREFIX=$tmp $W reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # CJK text: a free font stands in for the faces the skins name.
  local font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc face
  if [ -f "$font" ]; then
    cp "$font" "$tmp/drive_c/windows/Fonts/"
    for face in "微软雅黑" "Microsoft YaHei" "黑体" "SimHei" "宋体" "SimSun"; do
      WINEPREFIX=$tmp $W reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f </dev/null >/dev/null 2>&1
    done
  fi
  WINEPREFIX=$tmp $WS -w
  # Tests must not reach the host's files: no Z: drive, no shell folders linked to the home.
  rm -f "$tmp/dosdevices/z:"
  local l
  for l in "$tmp"/drive_c/users/*/*; do
    if [ -L "$l" ]; then rm -f "$l"; mkdir -p "$l"; fi
  done
  touch "$tmp/.ready"
  rm -rf "$p"; mv "$tmp" "$p"
}

# Templates are keyed on their recipe and the Wine version: a changed recipe gets fresh ones.
KEY=$( (declare -f make_template; $W --version) | sha256sum | cut -c1-10)
TEMPLATE=$QUENTA_CACHE/wine-$KEY

# Gives the build folder its prefix $3 as a copy of template $4, made again when the template
# changed, with the build folder as drive Q:. $1 the state folder, $2 the build folder.
clone_prefix() {
  local s=$1 b=$2 m=$3
  if [ ! -f "$s/$m/.ready" ] || [ "$(cat "$s/$m/.template" 2>/dev/null)" != "$KEY" ]; then
    rm -rf "$s/$m"; cp -a "$TEMPLATE-$4" "$s/$m"; echo "$KEY" > "$s/$m/.template"
  fi
  ln -sfn "$b" "$s/$m/dosdevices/q:"
}

build_dir() {
  if [ -n "${QUENTA_BUILD_DIR:-}" ]; then echo "$QUENTA_BUILD_DIR"; return; fi
  local d; d=$(readlink -f "$1") || d=
  [ -d "$d" ] || d=$(dirname "${d:-/}")
  while [ "$d" != / ] && [ "$d" != . ]; do [ -f "$d/CMakeCache.txt" ] && { echo "$d"; return; }; d=$(dirname "$d"); done
  echo "wine.sh: cannot tell the build folder of $1 (set QUENTA_BUILD_DIR)" >&2; exit 2
}

mode() {
  case "${QUENTA_SCREEN:-0}" in
    1) echo x11 ;;
    desktop) echo desktop ;;
    *) echo null ;;
  esac
}

start_xvfb() {  # $1 state folder; picks a free display and remembers it
  local s=$1 n
  if [ -f "$s/xvfb.pid" ] && kill -0 "$(cat "$s/xvfb.pid")" 2>/dev/null; then return 0; fi
  for n in $(seq 90 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! > "$s/xvfb.pid"; echo ":$n" > "$s/display"
    local i
    for i in $(seq 50); do
      if [ -S "/tmp/.X11-unix/X$n" ]; then
        DISPLAY=":$n" setsid xcompmgr </dev/null >/dev/null 2>&1 &
        echo $! > "$s/xcompmgr.pid"
        return 0
      fi
      sleep 0.1
    done
  done
  echo "wine.sh: Xvfb did not start" >&2; return 1
}

case "${1:-}" in
init)
  # Two clones setting up at once would replace each other's half-made templates.
  quenta_lock "$QUENTA_CACHE/.wine-lock"
  make_template "$TEMPLATE-null" null
  make_template "$TEMPLATE-x11" x11 ;;
start)
  "$0" init
  B=$(cd "${2:?build folder}" && pwd); S=$B/wine; mkdir -p "$S"
  for m in null x11; do clone_prefix "$S" "$B" $m $m; done
  start_xvfb "$S"
  WINEPREFIX=$S/null $WS -p </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$S/null $W cmd /c exit </dev/null >/dev/null 2>&1
  DISPLAY=$(cat "$S/display") WINEPREFIX=$S/x11 $WS -p </dev/null >/dev/null 2>&1 || true
  DISPLAY=$(cat "$S/display") WINEPREFIX=$S/x11 $W cmd /c exit </dev/null >/dev/null 2>&1 ;;
stop)
  B=$(cd "${2:?build folder}" && pwd); S=$B/wine
  for m in null x11 desktop; do [ -d "$S/$m" ] && WINEPREFIX=$S/$m $WS -k 2>/dev/null || true; done
  for d in xcompmgr xvfb; do
    if [ -f "$S/$d.pid" ]; then kill "$(cat "$S/$d.pid")" 2>/dev/null || true; rm -f "$S/$d.pid"; fi
  done ;;
run)
  shift; exe=${1:?program}; shift
  [ -f "$exe" ] || { echo "wine.sh: no program $exe" >&2; exit 2; }
  B=$(build_dir "$exe"); S=$B/wine
  export WINEPREFIX=$S/$(mode)
  # The desktop prefix is made on first use, once start has made the others.
  if [ "$(mode)" = desktop ] && [ -f "$S/x11/.ready" ]; then clone_prefix "$S" "$B" desktop x11; fi
  [ -f "$WINEPREFIX/.ready" ] || { echo "wine.sh: no prefix in $S: run 'wine.sh start $B' (ctest does)" >&2; exit 2; }
  case "$(mode)" in
    x11) export DISPLAY; DISPLAY=$(cat "$S/display") ;;
    desktop) : "${DISPLAY:?wine.sh: QUENTA_SCREEN=desktop needs DISPLAY}"; export DISPLAY ;;
    *) unset DISPLAY ;;
  esac
  # Start the program through its path on Q: so that it sees a Windows path, not \\?\unix\...
  abs=$(readlink -f "$exe")
  if [[ "$abs" == "$B"/* ]]; then rel=${abs#"$B"/}; exe="Q:\\${rel//\//\\}"; fi
  # Wine starts some of its service processes lazily from whichever program needs them first,
  # and they inherit that program's stdout for as long as the wineserver lives: a test's pipe
  # to ctest would then never close. The program writes to a file that is copied out after it.
  out=$(mktemp "${TMPDIR:-/tmp}/quenta-run.XXXXXX")
  trap 'rm -f "$out"' EXIT
  set +e
  $W "$exe" "$@" >"$out" 2>&1
  rc=$?
  set -e
  cat "$out"
  exit $rc ;;
prefix)
  B=$(build_dir "${2:-.}"); echo "$B/wine/$(mode)" ;;
display)
  B=$(build_dir "${2:-.}"); cat "$B/wine/display" ;;
screenshot)
  B=$(build_dir "${3:-.}"); S=$B/wine
  import -display "$(cat "$S/display")" -window root "${2:?png file}" ;;
*)
  sed -n '2,17p' "$0"; exit 2 ;;
esac
