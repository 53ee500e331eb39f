#!/usr/bin/env bash
# Makes the SQL engine's single-file source (sqlite3.c and sqlite3.h) from
# Debian's own sqlite3 source package, with Debian's patches applied, and
# caches it outside the build folder, keyed by the package version, so that
# later builds on this machine reuse it. The cross compile of that file is
# CMake's (tests/CMakeLists.txt); only the generation needs the build
# machine's tclsh.
# Prints the folder holding the two files on its last line.
set -euo pipefail

cache_root=${RTL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/rtl-deps}
version=$(apt-cache showsrc sqlite3 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
if [ -z "$version" ]; then
  # Without the package lists a source made before still serves.
  cached=$(ls -d "$cache_root"/sqlite-amalgamation-*/.complete 2>/dev/null | sort | tail -n 1)
  if [ -n "$cached" ]; then
    dirname "$cached"
    exit 0
  fi
  echo "[sqlite] apt knows no sqlite3 source package (deb-src entries missing?)" >&2
  exit 1
fi
prefix="$cache_root/sqlite-amalgamation-${version//[^A-Za-z0-9.+-]/_}"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/sqlite-work-${version//[^A-Za-z0-9.+-]/_}"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
echo "[sqlite] fetching Debian's sqlite3 source package $version" >&2
apt-get source --download-only sqlite3 >&2
dpkg-source -x sqlite3_*.dsc src >&2
mkdir -p src/bld
cd src/bld
echo "[sqlite] generating the single-file source" >&2
../configure --disable-tcl >configure.log 2>&1 || { tail -40 configure.log >&2; exit 1; }
make sqlite3.c >make.log 2>&1 || { tail -40 make.log >&2; exit 1; }

mkdir -p "$prefix"
cp sqlite3.c sqlite3.h "$prefix/"
echo "$version" >"$prefix/VERSION"
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "[sqlite] cached in $prefix" >&2
echo "$prefix"
