#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# hardening-check passes on the packaged program and on the one this build
# tree made with its preset: PIE, stack protector, fortified functions,
# read-only relocations, immediate binding, stack-clash protection, and
# control-flow protection where the release's toolchain supports it, and
# branch protection where the architecture has it. blhc checks the package
# build's log for the hardening flags on every compile and link.
#   hardening_test.sh DEB_DIR BUILD_TREE_PROGRAM COMPILE_COMMANDS
set -euo pipefail
deb_dir=$1 program=$2 compile_commands=$3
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
blhc --debian "$deb_dir/build.log" || { echo "FAIL: blhc: the package build lacks hardening flags"; exit 1; }
echo "blhc: every compile and link of the package build has the hardening flags"
# The preset's compiles, as CMake recorded them, all fortify.
unfortified=$(grep '"command":' "$compile_commands" | grep -v -- '-D_FORTIFY_SOURCE=' || true)
[[ -z "$unfortified" ]] || { echo "FAIL: compiled without _FORTIFY_SOURCE: $unfortified"; exit 1; }

status=0
for binary in "$root/usr/games/talvex" "$program"; do
  binary_checks=("${checks[@]}")
  # A program whose only fortifiable calls are memcpy, memset and memmove of
  # sizes unknown when compiled has nothing for the fortified variants to
  # check; hardening-check reports that as unfortified. The flags above say
  # otherwise.
  report=$(hardening-check -v "$binary" || true)
  unprotected=$(sed -n 's/^\tunprotected: //p' <<<"$report" | sort -u | paste -sd' ')
  if [[ "$report" == *"Fortify Source functions: no, only unprotected"* &&
    "$unprotected" =~ ^((memcpy|memmove|memset)( |$))+$ ]]; then
    echo "$binary: only $unprotected, of unknown sizes: fortification taken from the flags"
    binary_checks+=(--nofortify)
  fi
  hardening-check "${binary_checks[@]}" "$binary" || status=1
done
((status == 0)) || { echo "FAIL: hardening-check"; exit 1; }
echo "PASS: hardening-check, $(basename "$deb") and the build tree's program"
