#!/usr/bin/env bash
# Builds ICU 72 for i686-w64-mingw32 from Debian's own source package and
# caches the installed result outside the build folder, keyed by ICU version
# and compiler, so that later builds on this machine reuse it.
# Prints the install folder on its last line.
set -euo pipefail

ICU_VERSION=72.1
CXX_CROSS=i686-w64-mingw32-g++-posix
CC_CROSS=i686-w64-mingw32-gcc-posix
compiler_id=$($CXX_CROSS -dumpversion)
cache_root=${RTL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/rtl-deps}
prefix="$cache_root/icu-$ICU_VERSION-i686-mingw-gcc$compiler_id"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/icu-work-$ICU_VERSION"
mkdir -p "$work"
cd "$work"
if [ ! -d icu/source ]; then
  echo "[icu] fetching Debian's icu source package" >&2
  apt-get source --download-only icu >&2
  tar xzf icu_${ICU_VERSION}.orig.tar.gz
fi
src="$work/icu/source"
jobs=$(nproc)

if [ ! -f native/.complete ]; then
  echo "[icu] native build of the data tools ($jobs jobs, a few minutes)" >&2
  rm -rf native && mkdir -p native && cd native
  "$src/configure" --disable-tests --disable-samples --disable-extras \
    --disable-icuio --disable-layoutex >native-configure.log 2>&1
  make -j"$jobs" >native-make.log 2>&1 || { tail -40 native-make.log >&2; exit 1; }
  touch .complete
  cd ..
fi

echo "[icu] cross build for i686-w64-mingw32 ($jobs jobs, a few minutes)" >&2
rm -rf cross && mkdir -p cross && cd cross
"$src/configure" --host=i686-w64-mingw32 --with-cross-build="$work/native" \
  --prefix="$prefix" --disable-tests --disable-samples --disable-extras \
  --disable-icuio --disable-layoutex \
  CC=$CC_CROSS CXX=$CXX_CROSS \
  CFLAGS="-O2" CXXFLAGS="-O2" \
  >cross-configure.log 2>&1 || { tail -40 cross-configure.log >&2; exit 1; }
make -j"$jobs" >cross-make.log 2>&1 || { tail -40 cross-make.log >&2; exit 1; }
make install >cross-install.log 2>&1
cd ..

# The installed icudt72.dll is a stub without data; the real data library is
# libicudt72.dll.
cp "$prefix/bin/libicudt72.dll" "$prefix/bin/icudt72.dll" 2>/dev/null || \
  cp "$prefix/lib/libicudt72.dll" "$prefix/bin/icudt72.dll"
# ICU's DLLs import the compiler's run-time DLLs; keep them beside ICU's.
for dll in /usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc_s_dw2-1.dll \
           /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++-6.dll \
           /usr/i686-w64-mingw32/lib/libwinpthread-1.dll; do
  cp "$dll" "$prefix/bin/"
done
touch "$prefix/.complete"
rm -rf "$work"
echo "[icu] installed in $prefix" >&2
echo "$prefix"
