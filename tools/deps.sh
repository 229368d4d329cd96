#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing,
# waiting for a busy package manager rather than failing on its lock
# (tools/packages.sh).  The Windows side's packages: tools/win32/deps.sh.
set -euo pipefail
source "$(dirname "$0")/packages.sh"
pkgs=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev zlib1g-dev liblapack-dev libblas-dev
      python3 python3-matplotlib python3-mpmath python3-scipy python3-iapws locales)
zel_settle "${pkgs[@]}"
if [ ${#zel_missing[@]} -gt 0 ]; then
  echo "Installing: ${zel_missing[*]}"
  zel_apt_get update -qq
  zel_apt_get install -y -qq "${zel_missing[@]}"
  zel_check_installed "${pkgs[@]}"
fi
