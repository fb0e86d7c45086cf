#!/usr/bin/env bash
# Builds the XSETTINGS parser's libFuzzer target with clang (address
# and undefined-behaviour sanitizers) and runs it from its seed corpus.
#   fuzz.sh TARGET SECONDS [WORK_DIR]
# TARGET is xsettings. New inputs go to WORK_DIR (a
# temporary folder by default), never into the seed corpus; a crash leaves
# its input there and fails.
set -euo pipefail

target=${1:-} seconds=${2:-} work=${3:-}
if [[ ! "$target" =~ ^(xsettings)$ || ! "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz.sh xsettings SECONDS [WORK_DIR]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
command -v clang++ >/dev/null || { echo "FAIL: clang++ missing (scripts/install-deps test)" >&2; exit 1; }

if [[ -z "$work" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/corpus" "$work/artifacts"
binary="$work/${target}_fuzz"

# shellcheck disable=SC2046 # pkg-config prints separate flags
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$source_dir/src" $(pkg-config --cflags Qt6Core xcb) \
  "$here/${target}_fuzz.cpp" "$source_dir/src/platform/desktop/sound_settings.cpp" \
  $(pkg-config --libs Qt6Core xcb) -o "$binary"

# The seeds are read, and what the run finds is written to the work corpus.
"$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/corpus/$target"
