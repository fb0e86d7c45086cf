# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# shellcheck shell=bash
# Sourced by the package and licence checks.
# copy_source_tree SOURCE_DIR TARGET_DIR: copies the tree's own files, as
# they are in the work tree: git's list where SOURCE_DIR is the top of a git
# checkout (tracked and new files, nothing ignored), else everything but
# build folders and what a package build leaves in debian/. A copy inside a
# checkout's build folder is no checkout of its own.
copy_source_tree() {
  local source=$1 target=$2
  mkdir -p "$target"
  if [[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" == "$(cd "$source" && pwd -P)" ]]; then
    # A file deleted but not yet committed is listed and not copied.
    (cd "$source" && git ls-files -z --cached --others --exclude-standard \
      | xargs -0 cp --parents -t "$target" 2>/dev/null) || true
  else
    (cd "$source" && find . \( -path './build*' -o -path './obj-*' -o -path './.cache' \
        -o -path './debian/talvex' -o -path './debian/talvex-dbgsym' -o -path './debian/.debhelper' \
        -o -path './debian/files' -o -path './debian/*.substvars' -o -path './debian/*-stamp' \) -prune \
      -o -type f -print0 | xargs -0 cp --parents -t "$target")
  fi
  [[ -f "$target/CMakeLists.txt" && -f "$target/debian/control" ]] \
    || { echo "FAIL: copying the source tree $source" >&2; return 1; }
}
