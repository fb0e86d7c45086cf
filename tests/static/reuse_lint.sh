#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Every file of the source tree names its copyright holder and licence, in
# lines of its own or through REUSE.toml, and every licence named has its text
# in LICENSES/: `reuse lint` on a copy of the tree's files (git's list where
# there is a git checkout, else everything but build folders).
# Debian 12's reuse (1.1) predates REUSE.toml and reads .reuse/dep5 instead;
# for it the copy gets a .reuse/dep5 made from REUSE.toml.
#   reuse_lint.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

# shellcheck source=../package/source_tree.sh
source "$(dirname "$0")/../package/source_tree.sh"
copy_source_tree "$source_dir" "$copy"
[[ -f "$copy/REUSE.toml" ]] || { echo "FAIL: no REUSE.toml"; exit 1; }

reuse_version=$(reuse --version | awk '{print $2; exit}')
if dpkg --compare-versions "$reuse_version" lt 3.1; then
  mkdir "$copy/.reuse"
  # REUSE-IgnoreStart
  python3 - "$copy/REUSE.toml" >"$copy/.reuse/dep5" <<'PY'
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    data = tomllib.load(f)
def as_list(value):
    return value if isinstance(value, list) else [value]
print("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
print("Upstream-Name:", data.get("SPDX-PackageName", ""))
for note in data.get("annotations", []):
    paths = [p.replace("**", "*") for p in as_list(note["path"])]
    holders = as_list(note["SPDX-FileCopyrightText"])
    print()
    print("Files:", " ".join(paths))
    print("Copyright:", holders[0])
    for holder in holders[1:]:
        print("", holder)
    print("License:", note["SPDX-License-Identifier"])
PY
  # REUSE-IgnoreEnd
  rm "$copy/REUSE.toml"
fi

cd "$copy"
if ! reuse lint; then
  echo "FAIL: reuse lint (reuse $reuse_version)"
  exit 1
fi
echo "PASS: reuse lint (reuse $reuse_version) over $(find . -type f -not -path './.reuse/*' | wc -l) files"
