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
    xwayland) mutter_wayland_start "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" ;;
    scaled | scaled-fractional) mutter_scaled_start "$1" ;;
  esac
}

# mutter_wayland_start WIDTHxHEIGHT: the headless Wayland session on one
# virtual monitor of that size, with its XWayland.
mutter_wayland_start() {
  start_compositor mutter --wayland --headless --virtual-monitor "$1" \
    --wayland-display talvex-test "${mutter_options[@]}"
  wait_until 60 "mutter's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
  wait_until 60 "mutter's public X display" mutter_public_display
  export DISPLAY=$x_display
  # As GNOME's session names itself to its programs: Qt 6.8 and later then
  # draw their GNOME-like (Adwaita) decoration.
  export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  # mutter lets only clients with its XWayland's cookie in.
  wait_until 30 "XWayland cookie of mutter's" has_cookie
  export XAUTHORITY=$cookie
}

# mutter_public_display: sets x_display to the display of mutter's XWayland
# that its log names for clients. mutter has a second one for its own
# services (its X11 frames), which clients do not use: there mutter 50 left
# xdpyinfo unanswered.
mutter_public_display() {
  x_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\),.*/\1/p' "$work/wm.log" | head -1)
  [[ -n "$x_display" ]]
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
  mutter_wayland_start "$(x11_panel "$scale")"
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
  # mutter records its monitors into PipeWire streams, for the screencast.
  pipewire >"$work/pipewire.log" 2>&1 &
  on_exit "kill $! 2>/dev/null"
  wait_until 20 "PipeWire's socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
  wireplumber >"$work/wireplumber.log" 2>&1 &
  on_exit "kill $! 2>/dev/null"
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
# mutter draws no decorations for Wayland windows: natively Qt draws its
# own, and at a fractional scale cuts the board's edge (board_shown).
session_board_cut() { [[ "$(session_platform_at "$1")" == wayland ]] && ! is_whole "$1"; }
# mutter's screencast (mutter_screencast, through a PipeWire of the
# session's own) shows the monitor, and find_board the board on it: mutter
# says nowhere where it put a native window. The board is looked for as
# scale_checks.sh expects it, $board_picture.
session_client_area() {
  local x y off
  bounded 30 "$TALVEX_MUTTER_SCREENCAST" Meta-0 "$work/monitor.png" >/dev/null 2>&1 || return 1
  read -r x y off < <("$TALVEX_FIND_BOARD" "$work/monitor.png" "$board_picture") || return 1
  [[ -n "$off" ]] || return 1
  echo "$x $y" >"$work/board-at"
  awk -v x="$x" -v y="$y" -v s="$scale" 'BEGIN { printf "Meta-0 %d %d\n", x / s + 0.5, y / s + 0.5 }'
}
session_board_shot() {
  local x y
  read -r x y <"$work/board-at"
  convert "$work/monitor.png" -alpha off -crop "$(device_box 0 0 "$2" | cut -d+ -f1)+$x+$y" +repage "$3"
}
# mutter centres the whole window: natively Qt's own decoration with the
# board, the window geometry that Qt gives mutter (in the program's Wayland
# log). Its bottom edge is as wide as its sides, so the title bar takes the
# rest of its height.
session_centre() {
  if [[ "$(session_platform_at "$scale")" == xcb ]]; then
    x11_centre
    return
  fi
  local geometry width height side
  geometry=$(grep -o 'set_window_geometry([^)]*)' "$work/talvex.log" | tail -1)
  [[ "$geometry" =~ \(-?[0-9]+,\ -?[0-9]+,\ ([0-9]+),\ ([0-9]+)\) ]] \
    || fail "the program gave mutter no window geometry"
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  side=$(((width - WINDOW_WIDTH) / 2))
  want_x=$(((PANEL_WIDTH - width) / 2 + side))
  want_y=$(((PANEL_HEIGHT - height) / 2 + height - WINDOW_HEIGHT - side))
  echo "natively, Qt's decoration: a window geometry of ${width}x$height around the board"
}
session_app_id() { sed -n 's/.*set_app_id("\(.*\)").*/\1/p' "$work/talvex.log" | tail -1; }
session_close_window() { kill "$app_pid"; }
# GNOME's display settings change the monitor's scale in place, to one
# that makes whole logical pixels of its mode: on the 2560 x 1600 panel of
# 200 % mutter takes 1.5 as 1.5023, and 1.25 exactly.
session_other_scale() { [[ "$scale" == 2 ]] && echo 1.25 || echo 2; }
session_rescale() {
  bounded 30 gdctl set --logical-monitor --primary --monitor Meta-0 --scale "$1" >>"$work/gdctl.log" 2>&1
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
