#!/usr/bin/env bash
# Builds the Debian package from the finished build tree, then builds the
# program again from the same sources in a second, fresh build folder and
# packages it too: the two packages must be the same to the byte. Where they
# are not, diffoscope shows how they differ.
#   reproducible_test.sh SOURCE_DIR BUILD_DIR CACHE_SETTINGS...
# CACHE_SETTINGS are -D options that the first build was configured with.
set -euo pipefail
source_dir=$1 build_dir=$2
shift 2
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"

package() {
  (cd "$1" && cpack -G DEB -B "$2" >"$2.log" 2>&1) || { cat "$2.log"; fail "cpack failed in $1"; }
  ls "$2"/talvex_*.deb
}

first=$(package "$build_dir" "$work/first")
cmake -S "$source_dir" -B "$work/second" -G Ninja -DTALVEX_BUILD_TESTS=OFF \
  -DTALVEX_BUILD_BENCH=OFF "$@" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "configuring the second build failed"; }
cmake --build "$work/second" --target talvex >"$work/build.log" 2>&1 \
  || { tail -30 "$work/build.log"; fail "the second build failed"; }
second=$(package "$work/second" "$work/second-package")

if cmp -s "$first" "$second"; then
  echo "PASS: $(basename "$first") is the same to the byte from both build folders" \
    "(sha256 $(sha256sum <"$first" | cut -c1-16)...)"
  exit 0
fi
diffoscope --text - "$first" "$second" | head -100 || true
fail "the two packages differ"
