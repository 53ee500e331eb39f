# Sourced by the scripts that run a program on a real display rather than
# the suite's null driver: Xvfb, a Wine prefix of their own with the x11
# driver, and the clean-up. Messages carry the caller's $tag.

# Installs what a capture needs (Xvfb, ImageMagick's import) when missing.
x11_install_tools() {
  local need=()
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v import >/dev/null || need+=(imagemagick)
  if [ ${#need[@]} -gt 0 ]; then
    echo "[$tag] installing ${need[*]}" >&2
    flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
  fi
}

# Starts Xvfb on a display number nobody uses and exports DISPLAY; the
# server's process is $x11_xvfb.
x11_xvfb=
x11_start_xvfb() {
  local display= n
  for n in $(seq 77 99); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "[$tag] no free display" >&2; exit 1; }
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  x11_xvfb=$!
  export DISPLAY="$display"
  sleep 1
}

# x11_prefix <folder> [shell]: exports the Wine settings for the prefix and
# makes it the first time (no crash dialog, the fonts Wine ships); with
# "shell", its default virtual desktop has the shell, the taskbar and its
# notification area.
x11_prefix() {
  local prefix=$1
  # The locale decides how Wine maps file names (see wine-run.sh.in).
  export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  [ -f "$prefix/.ready" ] && return 0
  echo "[$tag] making the prefix $prefix" >&2
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
  if [ -d /usr/share/wine/fonts ]; then
    for f in /usr/share/wine/fonts/*.ttf; do
      [ -e "$f" ] && ln -sf "$f" "$prefix/drive_c/windows/Fonts/"
    done
  fi
  if [ "${2:-}" = shell ]; then
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v EnableShell /t REG_DWORD /d 1 /f >/dev/null 2>&1
  fi
  wineserver -w
  touch "$prefix/.ready"
}

# Ends the prefix's server and Xvfb.
x11_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$x11_xvfb" ]; then kill "$x11_xvfb" 2>/dev/null || true; fi
}
