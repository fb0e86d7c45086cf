#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# lintian -I --pedantic on everything the package build made (the .changes
# names the packages and the .buildinfo): no error and no warning. Tags that
# stay are printed; an informational one that is accepted has its reason in
# debian/talvex.lintian-overrides.
#   lintian_test.sh DEB_DIR
set -euo pipefail
deb_dir=$1
changes=$(ls "$deb_dir"/talvex_*.changes)
echo "lintian $(lintian --version | awk '{print $2}') -I --pedantic $(basename "$changes")"
# --fail-on decides: lintian exits non-zero for an error or a warning.
status=0
output=$(lintian -I --pedantic --fail-on error,warning "$changes" 2>&1) || status=$?
echo "${output:-(no tags)}"
if ((status != 0)); then
  echo "FAIL: lintian (exit $status)"
  exit 1
fi
echo "PASS: lintian"
