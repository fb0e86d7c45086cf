#!/usr/bin/env bash
# The window shows exactly the board's own rendering of the start screen.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

"$TALVEX_RENDER_BOARD" start "$work/expected.png"
screenshot "$work/start.png"
diff=$(differing "$work/start.png" "$work/expected.png")
[[ "$diff" == 0 ]] || fail "start screen differs from the board's rendering in $diff pixels"
echo "PASS ($test_case)"
