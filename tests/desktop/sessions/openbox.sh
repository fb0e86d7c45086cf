# Openbox on Xvfb.
session_displays=(x11)

session_start() {
  start_xvfb
  openbox --replace >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

session_ready() {
  wait_for_manager_name
  wait_for_frame_answer
}

# Openbox takes the Motif hints' decorations but not their functions.
session_offers_minimise=yes
