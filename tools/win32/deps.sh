#!/usr/bin/env bash
# Installs what the Windows side (tools/win32/build.sh and test.sh) needs,
# only when it is missing: the i386 architecture in dpkg, deb-src entries for
# the Debian archives already configured (build.sh takes the sources of the
# libraries it cross-builds from them), the MinGW-w64 C++ and Fortran cross
# compilers, wine with its 32-bit half, and, on a kernel that cannot run
# 32-bit programs, qemu's user-mode i386 emulator, 8 or later.  Waits for a
# busy package manager rather than failing on its lock (tools/packages.sh).
#
# CI (.ci/run) runs it in the foreground, right after tools/deps.sh and
# before anything runs beside it; build.sh runs it again, which then finds
# nothing to do, so that no job running in the background installs packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tools/packages.sh"

step() { echo "== $* ($(date -u +%H:%M:%S))"; }

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture"
  zel_locked dpkg --add-architecture i386
  need_update=1
fi
# apt-get source needs deb-src entries: the same archives as the binary ones.
src_list=/etc/apt/sources.list.d/zel-deb-src.sources
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  step "adding deb-src entries"
  zel_may_change "adding deb-src entries"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' \
      | $SUDO tee /etc/apt/sources.list.d/zel-deb-src.list >/dev/null
  fi
  need_update=1
fi
pkgs=(g++-mingw-w64-i686 gfortran-mingw-w64-i686 wine wine32:i386 dpkg-dev cmake make googletest)
zel_settle "${pkgs[@]}"
if [ ${#zel_missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  step "installing ${zel_missing[*]:-nothing (package lists only)}"
  zel_apt_get update -qq
  if [ ${#zel_missing[@]} -gt 0 ]; then
    zel_apt_get install -y -qq --no-install-recommends "${zel_missing[@]}" >/dev/null
    zel_check_installed "${pkgs[@]}"
  fi
fi

# wine32 is 32-bit Linux code.  A kernel booted without 32-bit emulation (as
# on the project's machines) refuses it; qemu's user-mode i386 emulator then
# runs it, registered for i386 programs with binfmt_misc (by build.sh).  It
# must be qemu 8 or later: 7.2 (Debian 12's own) spends about a minute of CPU
# on every wine start (searching a guest address space that wine has mostly
# reserved) and crashes when wine raises a structured exception
# (OutputDebugString does, which googletest calls for every failure).
# Debian 12 takes it from its backports archive.
binfmt=/proc/sys/fs/binfmt_misc
qemu=/usr/bin/qemu-i386-static
qemu_major() { "$1" --version 2>/dev/null | sed -n '1s/^qemu-i386 version \([0-9]*\)\..*/\1/p'; }
if [ -e "$binfmt/qemu-i386" ] || ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  if [ "$(qemu_major "$qemu")" -lt 8 ] 2>/dev/null || [ -z "$(qemu_major "$qemu")" ]; then
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    step "installing qemu-user-static (8 or later)"
    zel_may_change "installing qemu-user-static"
    zel_apt_get install -y -qq --no-install-recommends qemu-user-static >/dev/null
    if [ "$(qemu_major "$qemu")" -lt 8 ] && [ -n "$codename" ]; then
      mirror="$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)"
      printf 'Types: deb\nURIs: %s\nSuites: %s-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "${mirror:-http://deb.debian.org/debian}" "$codename" | $SUDO tee /etc/apt/sources.list.d/zel-backports.sources >/dev/null
      zel_apt_get update -qq
      zel_apt_get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static qemu-user >/dev/null
    fi
    [ "$(qemu_major "$qemu")" -ge 8 ] || { echo "no qemu-i386 8 or later for this machine" >&2; exit 1; }
  fi
fi
