#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# lintian -I --pedantic on everything the package build made (the .changes
# names the source package's .dsc, the binary packages and the .buildinfo):
# no error and no warning. Tags that stay are printed; an override keeps its
# reason beside it in debian/source/lintian-overrides.
#   lintian_test.sh DEB_DIR
set -euo pipefail
deb_dir=$1
changes=$(ls "$deb_dir"/talvex_*.changes)
# The source package is linted too, through the .changes that lists it.
dsc=$(sed -n 's/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* \(talvex_[^ ]*\.dsc\)$/\1/p' "$changes")
[[ -n "$dsc" && -f "$deb_dir/$dsc" ]] || { echo "FAIL: $(basename "$changes") lists no source package"; exit 1; }
echo "lintian $(lintian --version | awk '{print $2}') -I --pedantic $(basename "$changes") ($dsc and the packages)"
# --fail-on decides: lintian exits non-zero for an error or a warning.
status=0
output=$(lintian -I --pedantic --fail-on error,warning "$changes" 2>&1) || status=$?
echo "${output:-(no tags)}"
if ((status != 0)); then
  echo "FAIL: lintian (exit $status)"
  exit 1
fi
echo "PASS: lintian"
