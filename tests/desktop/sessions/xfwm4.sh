# Xfce's window manager on Xvfb, without its compositor, on a session bus of
# its own.
session_displays=(x11)

session_start() {
  start_xvfb
  dbus-run-session -- xfwm4 --replace --compositor=off >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

session_ready() {
  wait_for_manager_name
  wait_for_frame_answer
}
