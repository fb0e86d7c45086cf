# mutter, GNOME's window manager and compositor: on Xvfb as an X11 window
# manager ("x11"), or its headless Wayland session with XWayland
# ("xwayland"), each on a session bus of its own. mutter 50 runs only as a
# Wayland compositor (no --x11) and has no session manager to leave.
# Scaled, GNOME's session on a laptop's panel: with the release's own
# settings ("scaled"), or with mutter 48's fractional scaling turned on
# ("scaled-fractional": the experimental scale-monitor-framebuffer).
session_displays=(x11 xwayland scaled scaled-fractional)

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
    scaled | scaled-fractional) mutter_scaled_start "$1" ;;
  esac
}

# The panel at the scale as GNOME's display settings set it (gdctl, through
# mutter's display configuration), and Xft.dpi as GNOME's settings daemon
# sets it: 96 times the scale that XWayland's screen has against the
# panel's logical size.
mutter_scaled_start() {
  # mutter's settings from a file of the test's own, not the machine's dconf.
  export GSETTINGS_BACKEND=keyfile
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  if [[ "$1" == scaled-fractional ]]; then
    printf '%s\n' '[org/gnome/mutter]' "experimental-features=['scale-monitor-framebuffer']" \
      >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
  fi
  start_compositor mutter --wayland --headless --virtual-monitor "$(x11_panel "$scale")" \
    --wayland-display talvex-test "${mutter_options[@]}"
  wait_until 60 "mutter's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
  use_xwayland_of_compositor 60
  export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
  wait_until 30 "XWayland cookie of mutter's" has_cookie
  export XAUTHORITY=$cookie
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
  bounded 30 gdctl set --logical-monitor --primary --monitor Meta-0 --scale "$scale" \
    >"$work/gdctl.log" 2>&1 || fail "gdctl cannot set the scale $scale: $(tail -2 "$work/gdctl.log")"
  local x_width
  within 10 x_answers || fail "mutter's XWayland does not answer"
  x_width=$(xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1] }')
  echo "Xft.dpi: $((96 * x_width / PANEL_WIDTH))" | xrdb -merge || fail "xrdb cannot set Xft.dpi"
  echo "XWayland's screen after the scale: $(xdpyinfo | awk '/dimensions:/ { print $2 }')"
}

# The scaled displays' hooks (scale_checks.sh). At whole scales mutter gives
# XWayland the panel's pixels (mutter 50 through its X11 native scaling);
# at fractional ones, and with its framebuffer scaling alone, it scales a
# smaller X screen.
session_platform_at() {
  if [[ "$1" == 1 || ("$display" == scaled && "$1" == 2) ]]; then echo xcb; else echo wayland; fi
}
# mutter takes screenshots only for GNOME Shell, and records its outputs
# only through PipeWire: a native window is neither read back nor placed.
session_reads_back() {
  [[ "$(session_platform_at "$scale")" == xcb ]] \
    || { echo "mutter offers no screenshot without GNOME Shell, only its screencast through PipeWire"; return 1; }
}
session_window_unseen() { ! session_reads_back >/dev/null; }
session_ratio_change_reason() { echo "Qt keeps the ratio that Xft.dpi gave it at the start"; }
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
