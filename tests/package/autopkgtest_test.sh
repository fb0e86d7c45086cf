#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs debian/tests (autopkgtest) against the package that package.build has
# just made, with autopkgtest's null runner: on this machine itself, which
# installs the package and the tests' dependencies. So it runs only as root on
# a disposable machine (CI=true); elsewhere it is skipped (exit 77). This is
# the package's one real install: afterwards the package is removed, and none
# of its files may be left behind.
#   autopkgtest_test.sh DEB_DIR
set -euo pipefail
deb_dir=$1
if [[ "${CI:-}" != true ]]; then
  echo "not a disposable machine: skipping autopkgtest, which installs the package"
  exit 77
fi
[[ "$(id -u)" -eq 0 ]] || { echo "FAIL: CI=true but not root: autopkgtest cannot install"; exit 1; }

# shellcheck source=../../scripts/lib/apt_lock.sh
source "$(dirname "$0")/../../scripts/lib/apt_lock.sh"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
remove_package() {
  if dpkg-query -W talvex >/dev/null 2>&1; then apt_locked "${apt[@]}" remove --purge -y -qq talvex >/dev/null 2>&1; fi
}
remove_package
trap remove_package EXIT

deb=$(ls "$deb_dir"/talvex_*.deb)
output=$(mktemp -d)
trap 'remove_package; rm -rf "$output"' EXIT
status=0
# autopkgtest installs the package and what its tests depend on with apt.
apt_locked autopkgtest --output-dir "$output/out" "$deb" "$deb_dir/src/" -- null || status=$?
[[ -f "$output/out/summary" ]] && cat "$output/out/summary"
if ((status != 0)); then
  echo "FAIL: autopkgtest exit $status"
  exit 1
fi

# The null runner leaves the package installed.
installed=$(dpkg -L talvex) || { echo "FAIL: the package is not installed after autopkgtest"; exit 1; }
remove_package
while read -r path; do
  if [[ -f "$path" ]]; then echo "FAIL: left behind after removal: $path"; exit 1; fi
done <<<"$installed"
echo "PASS: autopkgtest (null runner) on $(basename "$deb"); removed without a trace"
