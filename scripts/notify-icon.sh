#!/usr/bin/env bash
# Shows one notification icon for real: the suite's prefix has no shell
# with a notification area (the null driver, and plain x11 too, refuse
# Shell_NotifyIconW), so the tests go through the platform hook. This runs
# notify_check inside a Wine virtual desktop with its shell under Xvfb with
# the x11 driver, and leaves build/notify-icon.png. Not part of make test.
#   scripts/notify-icon.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
out="$build/notify-icon.png"
need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  echo "[notify-icon] installing ${need[*]}" >&2
  flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
fi
display=
for n in $(seq 77 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "[notify-icon] no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prefix="$build/wineprefix-shell"
export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY="$display"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
if [ ! -f "$prefix/.ready" ]; then
  echo "[notify-icon] making the prefix $prefix" >&2
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  # The virtual desktop with its shell: the taskbar and its notification area.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v EnableShell /t REG_DWORD /d 1 /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.ready"
fi
# The program runs where it was built, beside the library and ICU.
exe=$(winepath -w "$build/bin/notify_check.exe")
timeout 60 wine explorer /desktop=Default,800x600 "$exe" 8 >"$build/notify-icon.log" 2>&1 &
run=$!
sleep 7
import -window root "$out" || true
wait "$run" || true
cat "$build/notify-icon.log"
echo "[notify-icon] $out"
grep -q "shown: yes" "$build/notify-icon.log"
