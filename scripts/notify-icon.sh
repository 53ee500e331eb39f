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
tag=notify-icon
. "$(dirname "$0")/x11-wine.sh"
x11_install_tools
trap x11_cleanup EXIT
x11_start_xvfb
x11_prefix "$build/wineprefix-shell" shell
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
