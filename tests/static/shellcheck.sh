#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The project's shell is clean for shellcheck, with the project's
# .shellcheckrc: every .sh file and every script whose first line names bash
# or sh, of the source tree's files (git's list where there is a git
# checkout, else everything but build folders).
#   tests/static/shellcheck.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

# shellcheck source=../package/source_tree.sh
source "$(dirname "$0")/../package/source_tree.sh"
copy_source_tree "$source_dir" "$copy"
cd "$copy"
scripts=()
while IFS= read -r -d '' file; do
  if [[ "$file" == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](bash|sh)$'; then scripts+=("$file"); fi
done < <(find . -path ./.git -prune -o -type f -print0 | sort -z)
((${#scripts[@]} > 40)) || { echo "FAIL: only ${#scripts[@]} shell files found"; exit 1; }
shellcheck --external-sources "${scripts[@]}"
echo "PASS: ${#scripts[@]} shell files clean"
