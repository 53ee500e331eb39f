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
prefix="$cache_root/icu-$ICU_VERSION-i686-mingw-gcc$compiler_id-static-runtime"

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
  LDFLAGS="-static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL" \
  >cross-configure.log 2>&1 || { tail -40 cross-configure.log >&2; exit 1; }
make -j"$jobs" >cross-make.log 2>&1 || { tail -40 cross-make.log >&2; exit 1; }
make install >cross-install.log 2>&1
cd ..

# The installed icudt72.dll is a stub without data; the real data library is
# libicudt72.dll.
cp "$prefix/bin/libicudt72.dll" "$prefix/bin/icudt72.dll" 2>/dev/null || \
  cp "$prefix/lib/libicudt72.dll" "$prefix/bin/icudt72.dll"
# ICU links the compiler's unwinder and C++ run time statically: were ICU to
# load the unwinder's DLL, every module loaded after it would register its
# unwind tables there while its own throws used its static unwinder, and no
# C++ exception could be caught in the library. The threads DLL holds no
# unwinder and stays beside ICU's DLLs.
for dll in icuuc72.dll icuin72.dll; do
  imports=$(i686-w64-mingw32-objdump -p "$prefix/bin/$dll")
  if grep -qiE 'DLL Name: (libgcc_s|libstdc)' <<<"$imports"; then
    echo "[icu] $dll still imports the compiler's run-time DLLs" >&2
    exit 1
  fi
done
cp /usr/i686-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"
touch "$prefix/.complete"
rm -rf "$work"
echo "[icu] installed in $prefix" >&2
echo "$prefix"
