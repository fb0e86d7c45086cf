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
# unless the caller sets it. package.build leaves out the package's run of
# the unit suite (nocheck); this build runs it, as Debian's builders do, and
# it must pass there.
#   reproducible_test.sh DEB_DIR
set -euo pipefail
deb_dir=$1
# shellcheck source=../lib/x_session.sh
source "$(dirname "$0")/../lib/x_session.sh"

build=$work/second-build
env -u DEB_BUILD_OPTIONS "$(dirname "$0")/build_package.sh" "$deb_dir/src" "$build" >/dev/null \
  || { tail -30 "$build/build.log"; fail "the second package build failed"; }

# The build ran the unit suite (dh_auto_test), and all of it passed.
unit_line=$(grep -E '^[0-9]+% tests passed, 0 tests failed out of [0-9]+$' "$build/build.log") \
  || fail "the package build ran no unit suite: $(grep -E 'dh_auto_test|tests passed' "$build/build.log")"
((${unit_line##* } >= 100)) || fail "the package build ran only ${unit_line##* } tests"
grep -qF -- "-L '^unit\$'" "$build/build.log" || fail "the package build's tests were not the unit label's"
echo "package build: $unit_line (the unit label)"

compared=0
for first in "$deb_dir"/*.deb; do
  second=$build/$(basename "$first")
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
