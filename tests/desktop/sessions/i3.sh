# i3 on Xvfb, with a configuration of its own: no bar, no key bindings, and
# its IPC socket in $work. A font of its own keeps it from starting its
# nagbar.
session_displays=(x11)

session_start() {
  printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' "ipc-socket $work/i3.sock" \
    >"$work/i3.config"
  start_xvfb
  i3 -c "$work/i3.config" >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

# i3-msg on the socket of the test's own i3.
i3msg() { i3-msg -s "$work/i3.sock" "$@"; }
i3_answers() { i3msg -t get_version >/dev/null 2>&1; }

# i3 offers no frame requests; it answers on its socket once its event loop
# runs.
session_ready() {
  wait_for_manager_name
  announced_frame=none
  wait_until 30 "answer of i3's on its socket" i3_answers
}

# i3 sets no _NET_FRAME_EXTENTS: its frame is the window it puts ours in.
session_frame() { frame_from_parent; }

# It floats because its size is fixed; a tiled window would fill the screen.
session_after_map() {
  i3msg "[id=$window floating] focus" >/dev/null || fail "i3 tiles the window"
  echo "i3 floats the window"
}

# i3 grants any client's configure request for a floating window; the
# player resizes through i3's own command, which keeps the size hints.
session_resize() { i3msg "[id=$window] resize set 600 600" >/dev/null; }

# Tiled and floating again through its own commands, as a key binding runs
# them; closed through its own kill.
session_tiles=yes
session_tile() { i3msg "[id=$window] floating disable" >/dev/null; }
session_float() { i3msg "[id=$window] floating enable" >/dev/null; }
session_close() { i3msg "[id=$window] kill" >/dev/null; }
