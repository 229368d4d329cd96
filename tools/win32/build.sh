#!/usr/bin/env bash
# Builds the unit, its test importer and its test programs for 32-bit Windows
# into build-win32/ (or $ZEL_WIN32_BUILD), beside the Linux build.
#
# Installs what it needs when missing with tools/win32/deps.sh (the i386
# architecture in dpkg, the MinGW-w64 C++ and Fortran cross compilers, wine
# with its 32-bit half, deb-src entries for the Debian archives already
# configured, qemu's i386 emulator where the kernel needs it).
# Cross-builds, from their Debian source packages, the libraries a Windows
# machine lacks: the reference LAPACK/BLAS routines the code needs, expat,
# zlib (the importer's .fmu unpacking), and googletest from Debian's
# googletest package.  They go to build-win32/deps/prefix once; a later run
# reuses them (delete build-win32/deps to rebuild them; $ZEL_WIN32_DEPS puts
# them elsewhere, e.g. in a folder that outlives the work tree).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZEL_WIN32_BUILD:-$root/build-win32}"
deps="${ZEL_WIN32_DEPS:-$build/deps}"
prefix="$deps/prefix"
jobs="${JOBS:-$(nproc)}"
toolchain="$root/cmake/toolchain-i686-w64-mingw32.cmake"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

step() { echo "== $* ($(date -u +%H:%M:%S))"; }

# --- Packages -----------------------------------------------------------
# Installed by deps.sh, in the foreground (CI runs it before this script
# starts in the background; here it then finds nothing to do).
bash "$root/tools/win32/deps.sh"

# On a kernel without 32-bit emulation, wine's 32-bit half runs through
# qemu's user-mode i386 emulator (deps.sh installs qemu 8 or later),
# registered for i386 programs with binfmt_misc.
binfmt=/proc/sys/fs/binfmt_misc
qemu=/usr/bin/qemu-i386-static
if [ -e "$binfmt/qemu-i386" ] || ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  # Registered anew each time: the kernel keeps the interpreter it opened at
  # registration, which an upgrade of the package does not replace.
  step "running i386 programs through $($qemu --version | head -n 1)"
  mountpoint -q "$binfmt" || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"
  [ -e "$binfmt/qemu-i386" ] && echo -1 | $SUDO tee "$binfmt/qemu-i386" >/dev/null
  printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu:F" \
    | $SUDO tee "$binfmt/register" >/dev/null
  /usr/lib/wine/wine --version >/dev/null 2>&1 || { echo "wine32 cannot run on this machine" >&2; exit 1; }
fi

# --- Dependencies, cross-built once --------------------------------------
mkdir -p "$deps/src" "$prefix"
cross_cmake() {  # cross_cmake <name> <source dir> <cmake options...>
  local name="$1" src="$2"
  shift 2
  cmake -S "$src" -B "$deps/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build-$name" -j"$jobs" >/dev/null
  cmake --install "$deps/build-$name" >/dev/null
}
# debian_source <source package>: unpacks it under deps/src, prints its folder.
debian_source() {
  local pkg="$1" dir
  dir="$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n 1)"
  if [ -z "$dir" ]; then
    # Newest version first; a mirror may lack one (the security archive's
    # sources), so the older ones are tried in turn.
    local v
    for v in $(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' | sort -u -r -V); do
      (cd "$deps/src" && apt-get source -qq --only-source "$pkg=$v" >/dev/null 2>&1) && break
    done
    dir="$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n 1)"
    [ -n "$dir" ] || { echo "apt-get source $pkg failed" >&2; exit 1; }
  fi
  echo "$dir"
}
# build_dep <name> <function>: runs the function unless its stamp is there.
build_dep() {
  local name="$1" start=$SECONDS
  if [ -f "$deps/$name.done" ]; then return; fi
  step "cross-building $name"
  "$2"
  touch "$deps/$name.done"
  echo "   $name: $((SECONDS - start)) s"
}

# The LAPACK routines the code calls; they and everything they call in turn
# are cross-built, not the whole library (whose double precision part alone
# takes about a minute).  A routine called later must be added here: the link
# then names it as undefined.  Beside dgeevx, the routines the linear-algebra
# tests compare the project's own solvers with.
lapack_roots=(dgeevx dgeev dgesv dgetrf dgetri dgeequ dlaqge dlamch)
# lapack_file <source dir> <routine>: the routine's source file, if any.
lapack_file() {
  local f
  for f in "$1"/SRC/"$2".{f,f90,F90} "$1"/BLAS/SRC/"$2".{f,f90} "$1"/INSTALL/"$2".f; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}
dep_lapack() {
  # From the roots, each round compiles the routines that the last round's
  # objects leave undefined (Fortran names: lower case with a trailing
  # underscore, and MinGW's leading one); what has no source file here is the
  # Fortran or C runtime.  The flags are those of LAPACK's own build
  # (-frecursive keeps the routines safe in threads).
  local src obj="$deps/build-lapack" fc=i686-w64-mingw32-gfortran-posix
  local flags=(-O2 -msse2 -mfpmath=sse -frecursive)
  src="$(debian_source lapack)"
  rm -rf "$obj"
  mkdir -p "$obj/o"
  # The modules that the newer routines use, first.
  for m in la_constants.f90 la_xisnan.F90; do
    "$fc" "${flags[@]}" -J"$obj" -c "$src/SRC/$m" -o "$obj/o/${m%.*}.o"
  done
  local seen=" " todo=("${lapack_roots[@]}") name f
  while [ ${#todo[@]} -gt 0 ]; do
    local files=()
    for name in "${todo[@]}"; do
      seen+="$name "
      f="$(lapack_file "$src" "$name")" && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || break
    printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
      'f="$1"; b="${f##*/}"; exec "$2" $3 -I"$4" -J"$4" -c "$f" -o "$4/o/${b%.*}.o"' _ {} "$fc" "${flags[*]}" "$obj"
    todo=()
    for name in $(for f in "${files[@]}"; do b="${f##*/}"; echo "$obj/o/${b%.*}.o"; done | xargs i686-w64-mingw32-nm -u \
                  | sed -n 's/^ *U _\([a-z][a-z0-9_]*\)_$/\1/p' | sort -u); do
      case "$seen" in *" $name "*) ;; *) todo+=("$name") ;; esac
    done
  done
  mkdir -p "$prefix/lib"
  rm -f "$prefix/lib/liblapack.a" "$prefix/lib/libblas.a"
  i686-w64-mingw32-ar rcs "$prefix/lib/liblapack.a" "$obj"/o/*.o
  # What the top CMakeLists.txt looks for: the targets lapack and blas (the
  # BLAS routines are in the one archive).
  rm -rf "$prefix/lib/cmake/lapack"*
  mkdir -p "$prefix/lib/cmake/lapack"
  cat >"$prefix/lib/cmake/lapack/lapack-config.cmake" <<'CMAKE'
# The LAPACK and BLAS routines the project needs, cross-built by tools/win32/build.sh.
if(NOT TARGET lapack)
  add_library(lapack STATIC IMPORTED)
  set_target_properties(lapack PROPERTIES IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/../../liblapack.a")
endif()
if(NOT TARGET blas)
  add_library(blas INTERFACE IMPORTED)
endif()
CMAKE
  echo "   $(ls "$obj"/o/*.o | wc -l) LAPACK and BLAS routines"
}
dep_expat() {
  local src
  src="$(debian_source expat)"
  [ -f "$src/CMakeLists.txt" ] || src="$src/expat"
  # Debian's security patches test "XML_DTD == 1", as the autotools build
  # defines it; the CMake build defines it empty.
  sed -i -E 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat_config.h.cmake"
  cross_cmake expat "$src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
}
dep_zlib() {
  # The library alone, compiled directly: Debian's source lacks the Windows
  # resource file that zlib's CMake build wants for its DLL.
  local src obj="$deps/build-zlib"
  src="$(debian_source zlib)"
  mkdir -p "$obj" "$prefix/lib" "$prefix/include"
  cp "$src/zconf.h.in" "$prefix/include/zconf.h"
  cp "$src/zlib.h" "$prefix/include/"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    i686-w64-mingw32-gcc-posix -O2 -msse2 -mfpmath=sse -I"$prefix/include" -c "$src/$c.c" -o "$obj/$c.o" &
  done
  wait
  rm -f "$prefix/lib/libz.a"
  i686-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$obj"/*.o
}
dep_googletest() {
  cross_cmake googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
}
for d in lapack expat zlib googletest; do build_dep "$d" "dep_$d"; done

# --- The project ---------------------------------------------------------
step "building the project"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Line tables only (-g1), as in the Linux test builds: the generated model
# sources build two to three times faster than with full debug information.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$jobs" ${ZEL_WIN32_TARGETS:+--target $ZEL_WIN32_TARGETS}
step "done"
