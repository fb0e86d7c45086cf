#!/usr/bin/env bash
# Up and Down step Backshift between 1 and any height, and the title follows.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

expect_title "Talvex (Dual-2-Back)"
keys Down; expect_title "Talvex (Dual-1-Back)"
keys Down; expect_title "Talvex (Dual-1-Back)"
keys $(printf 'Up %.0s' $(seq 21)); expect_title "Talvex (Dual-22-Back)"
keys shift+Up KP_Down; expect_title "Talvex (Dual-22-Back)"
echo "PASS ($test_case)"
