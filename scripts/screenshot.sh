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
tag=screenshot
. "$(dirname "$0")/x11-wine.sh"
[ "$mode" = screenshots ] && x11_install_tools
cleanup() {
  [ -n "${sample:-}" ] && kill "$sample" 2>/dev/null || true
  x11_cleanup
}
trap cleanup EXIT
if [ "$mode" = screenshots ]; then
  x11_start_xvfb
elif [ -z "${DISPLAY:-}" ]; then
  echo "[sample] INTERACTIVE=1 needs a display (DISPLAY is not set)" >&2
  exit 1
fi
x11_prefix "$build/wineprefix-screen"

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
