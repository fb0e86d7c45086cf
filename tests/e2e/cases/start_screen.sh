#!/usr/bin/env bash
# The window shows exactly the board's own rendering of the start screen.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

wait_for_picture start
echo "PASS ($test_case)"
