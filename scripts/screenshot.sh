#!/usr/bin/env bash
# The sample application on a real display, with a Wine prefix of its own
# that uses the normal (x11) graphics driver (the suite's prefix uses the
# null driver).
#   scripts/screenshot.sh <build folder>
#     make screenshot: under Xvfb, the sample shows each tab page in turn and
#     this script captures it into <build>/screenshot-<page>.png
#   scripts/screenshot.sh <build folder> --interactive
#     make demo INTERACTIVE=1: on the display of $DISPLAY, the window stays
#     open until it is closed
set -euo pipefail
build=$(cd "$1" && pwd)
mode=${2:-screenshots}
need=()
if [ "$mode" = screenshots ]; then
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v import >/dev/null || need+=(imagemagick)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "[screenshot] installing ${need[*]}" >&2
  flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
fi

xvfb=
if [ "$mode" = screenshots ]; then
  # A display number nobody uses.
  display=
  for n in $(seq 77 99); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "[screenshot] no free display" >&2; exit 1; }
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY="$display"
elif [ -z "${DISPLAY:-}" ]; then
  echo "[sample] INTERACTIVE=1 needs a display (DISPLAY is not set)" >&2
  exit 1
fi
prefix="$build/wineprefix-screen"
# The locale decides how Wine maps file names (see wine-run.sh.in).
export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
cleanup() {
  [ -n "${sample:-}" ] && kill "$sample" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
[ -z "$xvfb" ] || sleep 1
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

if [ "$mode" = --interactive ]; then
  APPRT_SAMPLE_INTERACTIVE=1 wine "$build/bin/sample.exe"
  exit $?
fi

# The sample announces each page ("page: <name>") once it is exercised and
# holds it for APPRT_SAMPLE_PAUSE slices of 50 ms: time for one capture.
log="$build/screenshot-sample.log"
rm -f "$build"/screenshot-*.png
APPRT_SAMPLE_PAUSE=40 timeout 120 wine "$build/bin/sample.exe" >"$log" 2>&1 &
sample=$!
taken=0
while kill -0 "$sample" 2>/dev/null; do
  pages=$(tr -d '\r' <"$log" | sed -n 's/^page: //p')
  count=$(printf '%s' "$pages" | grep -c . || true)
  if [ "$count" -gt "$taken" ]; then
    page=$(printf '%s\n' "$pages" | sed -n "$((taken + 1))p")
    sleep 0.7  # the page paints
    import -window root "$build/screenshot-$page.png"
    echo "[screenshot] $build/screenshot-$page.png"
    taken=$((taken + 1))
  else
    sleep 0.1
  fi
done
status=0
wait "$sample" || status=$?
sample=
if [ "$taken" -eq 0 ]; then
  echo "[screenshot] the sample showed no page (exit $status); its output:" >&2
  cat "$log" >&2
  exit 1
fi
exit "$status"
