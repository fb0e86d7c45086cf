#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# hardening-check passes on the packaged program and on the one this build
# tree made with its preset: PIE, stack protector, fortified functions,
# read-only relocations, immediate binding, stack-clash protection, and
# control-flow protection where the release's toolchain supports it, and
# branch protection where the architecture has it.
#   hardening_test.sh DEB_DIR BUILD_TREE_PROGRAM
set -euo pipefail
deb_dir=$1 program=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
deb=$(ls "$deb_dir"/talvex_*.deb)
dpkg-deb -x "$deb" "$root"
# Control-flow protection only marks a program when every object linked into
# it has the marking, glibc's start files too. Where they lack it (Debian 12,
# whose hardening=+all does not ask for it yet), no program can pass that
# check, so it is left out there.
checks=()
start_file=$(g++ -print-file-name=Scrt1.o)
start_notes=$(readelf -n "$start_file" 2>/dev/null || true)
if ! grep -q 'x86 feature:.*IBT' <<<"$start_notes"; then
  echo "$start_file has no control-flow marking: hardening-check --nocfprotection"
  checks+=(--nocfprotection)
fi
# Branch protection (BTI and PAC) exists on arm64 only; Debian 13's
# hardening-check asks for it on every architecture. The outputs are read
# whole: with pipefail, a grep -q that stops early would fail the pipe.
help=$(hardening-check --help 2>&1 || true)
if [[ "$(dpkg --print-architecture)" != arm64 && "$help" == *--nobranchprotection* ]]; then
  checks+=(--nobranchprotection)
fi
status=0
for binary in "$root/usr/games/talvex" "$program"; do
  hardening-check "${checks[@]}" "$binary" || status=1
done
((status == 0)) || { echo "FAIL: hardening-check"; exit 1; }
echo "PASS: hardening-check, $(basename "$deb") and the build tree's program"
