# shellcheck shell=bash
# Sourced by each end-to-end case: starts its own Xvfb and the real program
# in it, with the window focused. CTest passes the programs in the
# environment: TALVEX, and TALVEX_RENDER_BOARD and TALVEX_SEND_CLOSE for the
# cases that need them.
# shellcheck source=../lib/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x_session.sh"
# shellcheck source=../lib/board_reading.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/board_reading.sh"
# shellcheck disable=SC2034 # named by fail (case.sh)
test_case=$(basename "$0" .sh)
start_xvfb
start_program 30 env QT_QPA_PLATFORM=xcb "$TALVEX"
