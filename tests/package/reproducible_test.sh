#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the Debian packages a second time with dpkg-buildpackage, from a
# copy of the very sources that package.build built (its copy in DEB_DIR/src,
# less what the build left there), at another path, and compares them with
# those that package.build made: they must be the same to the byte. Where
# they are not, diffoscope shows how they differ. Timestamps come from
# SOURCE_DATE_EPOCH, which dpkg-buildpackage takes from debian/changelog
# unless the caller sets it.
#   reproducible_test.sh DEB_DIR
set -euo pipefail
deb_dir=$1
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"

"$(dirname "$0")/build_package.sh" "$deb_dir/src" "$work/second-build" >/dev/null \
  || { tail -30 "$work/second-build/build.log"; fail "the second package build failed"; }

compared=0
for first in "$deb_dir"/*.deb; do
  second=$work/second-build/$(basename "$first")
  [[ -f "$second" ]] || fail "the second build made no $(basename "$first")"
  if ! cmp -s "$first" "$second"; then
    diffoscope --text - "$first" "$second" | head -100 || true
    fail "$(basename "$first") differs between the two builds"
  fi
  echo "same to the byte: $(basename "$first") (sha256 $(sha256sum <"$first" | cut -c1-16)...)"
  compared=$((compared + 1))
done
((compared >= 1)) || fail "no package to compare in $deb_dir"
echo "PASS: $compared packages the same to the byte from two dpkg-buildpackage builds"
