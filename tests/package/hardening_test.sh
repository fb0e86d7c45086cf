#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# hardening-check passes on the packaged program and on the one this build
# tree made with its preset: PIE, stack protector, fortified functions,
# read-only relocations, immediate binding, stack-clash protection, and
# control-flow protection where the release's toolchain supports it.
#   hardening_test.sh DEB_DIR BUILD_TREE_PROGRAM
set -euo pipefail
deb_dir=$1 program=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
deb=$(ls "$deb_dir"/talvex_*.deb)
dpkg-deb -x "$deb" "$root"
# Control-flow protection only marks a program when every object linked into
# it has the marking, glibc's start files too; where this release's
# hardening=+all does not ask for it (Debian 12), its glibc lacks it, and no
# program can pass that check.
checks=()
if ! DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS | grep -q -- -fcf-protection; then
  echo "hardening=+all on this release has no control-flow protection: hardening-check --nocfprotection"
  checks+=(--nocfprotection)
fi
status=0
for binary in "$root/usr/games/talvex" "$program"; do
  hardening-check "${checks[@]}" "$binary" || status=1
done
((status == 0)) || { echo "FAIL: hardening-check"; exit 1; }
echo "PASS: hardening-check, $(basename "$deb") and the build tree's program"
