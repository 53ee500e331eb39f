#!/usr/bin/env bash
# make screenshot: runs the demo under Xvfb with a Wine prefix of its own
# that uses the normal graphics driver (the suite's prefix uses the null
# driver), and leaves a PNG of the screen with the demo's window on it.
#   scripts/screenshot.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
out="$build/screenshot.png"
need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  echo "[screenshot] installing ${need[*]}" >&2
  flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
fi

# A display number nobody uses.
display=
for n in $(seq 77 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "[screenshot] no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prefix="$build/wineprefix-screen"
# The locale decides how Wine maps file names (see wine-run.sh.in).
export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY="$display"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
if [ ! -f "$prefix/.ready" ]; then
  echo "[screenshot] making the prefix $prefix" >&2
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
  if [ -d /usr/share/wine/fonts ]; then
    for f in /usr/share/wine/fonts/*.ttf; do
      [ -e "$f" ] && ln -sf "$f" "$prefix/drive_c/windows/Fonts/"
    done
  fi
  wineserver -w
  touch "$prefix/.ready"
fi
APPRT_DEMO_HOLD=12 timeout 60 wine "$build/bin/demo.exe" >"$build/screenshot-demo.log" 2>&1 &
demo=$!
sleep 9
import -window root "$out"
wait "$demo" || true
echo "[screenshot] $out"
