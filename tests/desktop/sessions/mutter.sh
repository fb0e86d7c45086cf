# mutter, GNOME's window manager and compositor: on Xvfb as an X11 window
# manager ("x11"), or its headless Wayland session with XWayland
# ("xwayland"), each on a session bus of its own. mutter 50 runs only as a
# Wayland compositor (no --x11) and has no session manager to leave.
session_displays=(x11 xwayland)

mutter_help=$(mutter --help 2>&1 || true)
mutter_options=()
[[ "$mutter_help" == *--sm-disable* ]] && mutter_options+=(--sm-disable)

session_start() {
  case "$1" in
    x11)
      [[ "$mutter_help" == *--x11* ]] || fail "$(mutter --version 2>&1 | head -1) has no X11 session (no --x11)"
      start_xvfb
      dbus-run-session -- mutter --x11 --replace "${mutter_options[@]}" >"$work/wm.log" 2>&1 &
      wm_pid=$!
      ;;
    xwayland)
      start_compositor mutter --wayland --headless --virtual-monitor "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" \
        --wayland-display talvex-test "${mutter_options[@]}"
      wait_until 60 "mutter's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
      use_xwayland_of_compositor 60
      export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
      # mutter lets only clients with its XWayland's cookie in.
      wait_until 30 "XWayland cookie of mutter's" has_cookie
      export XAUTHORITY=$cookie
      ;;
  esac
}
has_cookie() {
  cookie=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1) && [[ -n "$cookie" ]]
}

session_ready() {
  wait_for_manager_name
  wait_for_frame_answer
}

# mutter 48 on X11 announces an empty frame and puts a first window it
# places itself in the corner: there the client area is centred, and the
# frame sits its caption's height above the centre.
session_centred() {
  default_centred "$@"
  if [[ "$display" == x11 && "$announced_frame" == "0 0 0 0" ]]; then
    want_y=$(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2 - $3))
    echo "mutter announced an empty frame: the client area is centred"
  fi
}
