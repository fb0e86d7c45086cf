# Xfce's window manager on Xvfb, without its compositor, on a session bus of
# its own; scaled, with the scale over XSETTINGS, as Xfce's settings daemon
# publishes it.
session_displays=(x11 scaled)

session_start() {
  if [[ "$1" == scaled ]]; then
    start_xvfb "$(x11_panel "$scale")"
    x11_scale "$scale" xsettings
  else
    start_xvfb
  fi
  dbus-run-session -- xfwm4 --replace --compositor=off >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

session_ready() {
  wait_for_manager_name
  wait_for_frame_answer
}
