#!/usr/bin/env bash
# Installs the Debian packages the build and the Wine test run need.
# Idempotent: does nothing when every package is already there.
#   setup-packages.sh          what the cross build and the suite need
#   setup-packages.sh --fuzz   what the native fuzz build needs as well
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev
  binutils-mingw-w64-i686
  cmake ninja-build make googletest python3
  wine wine32:i386 fonts-wine
  dpkg-dev build-essential
  gettext
  socat
  libfast-float-dev
  imagemagick
  tcl
)
# The fuzz build: clang with libFuzzer and the sanitizer run times, and the
# 32-bit C and C++ run times for -m32.
if [ "${1:-}" = --fuzz ]; then
  packages+=(clang libclang-rt-14-dev llvm gcc-multilib g++-multilib)
fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "[setup] adding the i386 architecture"
  dpkg --add-architecture i386
  need_update=1
fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# ICU's sources come from Debian's own source package, so deb-src must be on.
has_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ! has_src; then
  echo "[setup] enabling deb-src entries"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/debian-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/debian-src.list
  fi
  need_update=1
fi

if [ ${#missing[@]} -eq 0 ] && [ -z "${need_update:-}" ]; then
  exit 0
fi
echo "[setup] apt-get update"
DEBIAN_FRONTEND=noninteractive apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
