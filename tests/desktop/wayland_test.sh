#!/usr/bin/env bash
# The program in a Wayland session: weston's headless backend on a private
# runtime folder and socket, with XWayland or without it. Which platform Qt
# runs on is read from Qt's own plugin log. CTest passes the programs in
# TALVEX, TALVEX_SEND_CLOSE and TALVEX_PLATFORM_GAME.
#   wayland_test.sh xwayland|native
set -euo pipefail
test_case=$1
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"
on_fail 'tail -5 "$work/weston.log" "$work/talvex.log" 2>/dev/null'

socket=talvex-test
weston_options=()
[[ "$test_case" == xwayland ]] && weston_options+=(--xwayland)
export XDG_RUNTIME_DIR="$work" XDG_SESSION_TYPE=wayland
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 "${weston_options[@]}" \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
on_exit 'kill "$weston_pid" 2>/dev/null'
for _ in $(seq 100); do [[ -S "$work/$socket" ]] && break; sleep 0.05; done
[[ -S "$work/$socket" ]] || fail "weston did not start"
export WAYLAND_DISPLAY=$socket

# loaded_platform LOG: the platform plugin that Qt loaded.
loaded_platform() {
  sed -n 's#.*plugins/platforms/libq\([a-z-]*\)\.so" loaded library.*#\1#p' "$1" | tail -1
}

case "$test_case" in
  xwayland)
    for _ in $(seq 100); do grep -q 'xserver listening on display' "$work/weston.log" && break; sleep 0.05; done
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
    [[ -n "$DISPLAY" ]] || fail "weston started no XWayland"
    export DISPLAY
    # Not start_program: XWayland refuses to have its pointer moved.
    env QT_DEBUG_PLUGINS=1 "$TALVEX" >"$work/talvex.log" 2>&1 &
    app_pid=$!
    wait_for_window 10 || fail "no window on XWayland"
    [[ "$(loaded_platform "$work/talvex.log")" == xcb ]] \
      || fail "runs on $(loaded_platform "$work/talvex.log"), not on X11 through XWayland"
    expect_title "Talvex (Dual-2-Back)"
    "$TALVEX_SEND_CLOSE" "$window"
    wait_for_exit 5
    ;;
  native)
    # The program itself: it loads the Wayland plugin and opens its window,
    # titled, on the compositor.
    env QT_DEBUG_PLUGINS=1 WAYLAND_DEBUG=1 "$TALVEX" >"$work/talvex.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 100); do
      grep -q 'set_title("Talvex (Dual-2-Back)")' "$work/talvex.log" && break
      sleep 0.05
    done
    [[ "$(loaded_platform "$work/talvex.log")" == wayland-generic ||
       "$(loaded_platform "$work/talvex.log")" == wayland-egl ]] \
      || fail "runs on $(loaded_platform "$work/talvex.log"), not natively on Wayland"
    # libwayland names objects interface@id, or interface#id from 1.22 on.
    grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Talvex (Dual-2-Back)")' "$work/talvex.log" \
      || fail "no window titled \"Talvex (Dual-2-Back)\""
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=''
    # A whole game in the real window there, then a close: nothing can type
    # or click into a headless compositor from outside.
    "$TALVEX_PLATFORM_GAME" wayland >"$work/game.log" 2>&1 \
      || { cat "$work/game.log"; fail "the game on native Wayland failed"; }
    cat "$work/game.log"
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($test_case)"
