#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the Debian source and binary packages as Debian does, with
# dpkg-buildpackage -us -uc -F, in a copy of the source tree at OUT_DIR/src;
# the source package (.dsc and tarball), the binary packages, the .changes
# and the .buildinfo land in OUT_DIR, the log in OUT_DIR/build.log. The
# build runs the unit suite (dh_auto_test) unless DEB_BUILD_OPTIONS says
# nocheck.
#   build_package.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source_dir=$1 out=$2
# shellcheck source=source_tree.sh
source "$(dirname "$0")/source_tree.sh"

rm -rf "$out"
mkdir -p "$out"
copy_source_tree "$source_dir" "$out/src"
# dpkg-buildpackage writes its results beside the tree, that is into $out.
# At a low priority: the timed tests that run beside it come first.
if ! (cd "$out/src" && nice -n 10 dpkg-buildpackage -us -uc -F -J"$(nproc)") >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log"
  echo "FAIL: dpkg-buildpackage in $out/src"
  exit 1
fi
ls "$out"/*.deb "$out"/*.dsc "$out"/*.changes >/dev/null
echo "built: $(cd "$out" && echo *.dsc *.deb)"
