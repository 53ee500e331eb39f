#!/usr/bin/env bash
# Makes a Wine prefix for headless runs: null graphics driver, no crash
# debugger (a fault must end the process, not wait for a user).
set -euo pipefail
prefix=$1
# The locale decides how Wine maps file names (see wine-run.sh.in).
export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# Wine's own faces (package fonts-wine) are not where this Wine build looks
# for them: they go into the prefix's font folder, so that text is drawn in
# the same faces on every machine.
link_fonts() {
  local fonts="$prefix/drive_c/windows/Fonts" f
  [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] || return 0
  for f in /usr/share/wine/fonts/*.ttf; do
    [ -e "$f" ] && [ ! -e "$fonts/$(basename "$f")" ] && ln -s "$f" "$fonts/"
  done
  return 0
}
if [ -f "$prefix/.ready" ]; then
  link_fonts
  exit 0
fi
mkdir -p "$prefix"
echo "[wine] making the prefix $prefix" >&2
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
link_fonts
wineserver -w
touch "$prefix/.ready"
