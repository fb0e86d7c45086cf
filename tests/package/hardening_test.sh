#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# hardening-check passes on the packaged program and on the one this build
# tree made with its preset: PIE, stack protector, fortified functions,
# read-only relocations, immediate binding, stack-clash and control-flow
# protection.
#   hardening_test.sh DEB_DIR BUILD_TREE_PROGRAM
set -euo pipefail
deb_dir=$1 program=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
deb=$(ls "$deb_dir"/talvex_*.deb)
dpkg-deb -x "$deb" "$root"
status=0
for binary in "$root/usr/games/talvex" "$program"; do
  hardening-check "$binary" || status=1
done
((status == 0)) || { echo "FAIL: hardening-check"; exit 1; }
echo "PASS: hardening-check, $(basename "$deb") and the build tree's program"
