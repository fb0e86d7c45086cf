#!/usr/bin/env bash
# A close request while no game runs ends the program at once, with status 0.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

send_close
wait_for_exit 15
echo "PASS ($test_case)"
