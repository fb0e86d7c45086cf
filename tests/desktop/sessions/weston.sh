# weston's headless backend, on a runtime folder and socket of its own; with
# XWayland ("xwayland") or without it ("wayland").
session_displays=(xwayland wayland)

session_start() {
  local options=()
  [[ "$1" == xwayland ]] && options+=(--xwayland)
  start_compositor weston --backend=headless-backend.so --width="$SCREEN_WIDTH" \
    --height="$SCREEN_HEIGHT" --socket=talvex-test --idle-time=0 "${options[@]}"
  wait_until 30 "weston's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
  export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
  [[ "$1" == xwayland ]] || return 0
  # weston starts its XWayland when the first X client connects, so its
  # socket is there before the server runs.
  wait_until 30 "weston's XWayland socket" weston_xwayland_listening
  export DISPLAY
}
weston_xwayland_listening() {
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/wm.log")
  [[ -n "$DISPLAY" ]]
}

# weston's X window manager answers no frame requests.
session_ready() {
  wait_for_manager_name
  announced_frame=none
}

# weston's X window manager sets no _NET_FRAME_EXTENTS: its frame is the
# window it puts ours in.
session_frame() { frame_from_parent; }
# Its frame window, shadow included, stays at 0,0 of XWayland's root until
# the window has been fullscreen, and is then moved in X alone: weston places
# the window on its output itself, where no X client sees it, and offers no
# protocol to read that place without --debug.
session_skips[placement]="weston places X windows out of X's sight"

# weston's X window manager grants any client's configure request, whatever
# the size hints, as sway does: a resize forced from outside is not one a
# player can make there.
session_resize() { :; }

# Its headless backend has no seat: no window gets the keyboard focus, and
# the input that XWayland's XTEST clients make reaches none.
session_skips[input]="no seat on weston's headless backend"

# weston takes screenshots only through its debug protocol (--debug), which
# no player's session offers.
session_skips[warm_up]="no screenshots without weston's debug protocol"
