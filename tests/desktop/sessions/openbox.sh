# Openbox on Xvfb; scaled, with the scale in the X resources (Xft.dpi), as
# a plain session's .Xresources sets it.
session_displays=(x11 scaled)

session_start() {
  if [[ "$1" == scaled ]]; then
    start_xvfb "$(x11_panel "$scale")"
    x11_scale "$scale" xrdb
  else
    start_xvfb
  fi
  openbox --replace >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

session_ready() {
  wait_for_manager_name
  wait_for_frame_answer
}

# Openbox takes the Motif hints' decorations but not their functions.
session_offers_minimise=yes
