#!/usr/bin/env bash
# A real serial line for the serial-port tests: a pseudo-terminal pair made
# by socat, whose two ends are the Wine prefix's COM41 and COM42.
#   serial-line.sh start FOLDER PREFIX   start socat (its pid in FOLDER/pid),
#                                        link the ends into PREFIX/dosdevices
#                                        and write PREFIX/drive_c/serial-line.txt:
#                                        "41 42", or "none" when socat cannot run
#   serial-line.sh stop FOLDER PREFIX    stop that socat, remove the links
set -u
action=$1 folder=$2 prefix=$3
status="$prefix/drive_c/serial-line.txt"
case "$action" in
  start)
    mkdir -p "$folder" "$prefix/drive_c" "$prefix/dosdevices"
    "$0" stop "$folder" "$prefix"
    echo none > "$status"
    command -v socat >/dev/null 2>&1 || { echo "[serial-line] socat is not installed" >&2; exit 0; }
    setsid socat "pty,raw,echo=0,link=$folder/a" "pty,raw,echo=0,link=$folder/b" \
      </dev/null >/dev/null 2>"$folder/socat.log" &
    echo $! > "$folder/pid"
    for _ in $(seq 50); do
      [ -e "$folder/a" ] && [ -e "$folder/b" ] && break
      sleep 0.1
    done
    if ! [ -e "$folder/a" ] || ! [ -e "$folder/b" ]; then
      echo "[serial-line] socat made no pseudo-terminals:" >&2
      cat "$folder/socat.log" >&2
      exit 0
    fi
    ln -sfn "$(readlink -f "$folder/a")" "$prefix/dosdevices/com41"
    ln -sfn "$(readlink -f "$folder/b")" "$prefix/dosdevices/com42"
    echo "41 42" > "$status"
    ;;
  stop)
    if [ -f "$folder/pid" ]; then
      kill "$(cat "$folder/pid")" 2>/dev/null || true
      rm -f "$folder/pid"
    fi
    rm -f "$prefix/dosdevices/com41" "$prefix/dosdevices/com42" "$folder/a" "$folder/b"
    [ -f "$status" ] && echo none > "$status"
    exit 0
    ;;
esac
