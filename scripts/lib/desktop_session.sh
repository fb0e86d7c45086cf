# Sourced by the desktop tests (tests/desktop/desktop_test.sh) for what their
# sessions share: starting a compositor and finding its XWayland, knowing
# that a window manager is ready, reading the frame it sets, and the
# platform Qt chose.

# x_socket_of PID: the name (XN) of the X socket in /tmp/.X11-unix that PID
# or a process under it listens on. Not the socket that appeared there since
# PID started: other suites' X servers, on this machine or in a release root
# beside it, come and go there meanwhile and may free the very display
# number that PID then takes.
x_socket_of() {
  local pid
  for pid in "$1" $(descendants "$1"); do
    find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null
  done | awk 'FILENAME == "-" { gsub(/[^0-9]/, ""); ours[$0] = 1; next }
    ($7 in ours) && $NF ~ /^\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*\//, "", $NF); print $NF; found = 1; exit }
    END { exit !found }' - /proc/net/unix
}

# descendants PID: the processes under PID, one a line.
descendants() {
  ps -e -o pid=,ppid= | awk -v top="$1" '{ parent[$1] = $2 }
    END { for (p in parent) { q = p; while ((q in parent) && q != top) q = parent[q]; if (q == top && p != top) print p } }'
}

# start_compositor COMMAND...: starts a Wayland compositor, with XWayland
# where its command asks for it, on a runtime folder and a session bus of
# its own, and sets wm_pid. Its log is $work/wm.log.
start_compositor() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # XWayland wants its socket folder shared; Xvfb would make it so.
  [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
  # The bus's address is kept in $work/session-bus, for the session's own
  # tools.
  # shellcheck disable=SC2016 # expanded by the session's shell
  dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0" && exec "$@"' "$work/session-bus" "$@" \
    >"$work/wm.log" 2>&1 &
  wm_pid=$!
}

# use_xwayland_of_compositor SECONDS: waits for the compositor's XWayland
# and points DISPLAY at it.
use_xwayland_of_compositor() {
  x_socket=''
  wait_until "$1" "XWayland of the compositor's" compositor_xwayland_started
  export DISPLAY=":${x_socket#X}"
}
compositor_xwayland_started() { x_socket=$(x_socket_of "$wm_pid"); }

# manager_name: the name that the X window manager gives itself on the root
# window, or nothing before it does.
manager_name() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n "$check" ]] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p'
}
manager_named() { manager=$(manager_name) && [[ -n "$manager" ]]; }
# wait_for_manager_name: a minute, as on a loaded machine KWin's Wayland
# session took longer than 300 polls; sets $manager.
wait_for_manager_name() { wait_until 60 "window manager naming itself" manager_named; }

# wait_for_frame_answer: waits for the manager to answer a frame request
# (_NET_REQUEST_FRAME_EXTENTS), as one whose event loop runs does: a window
# mapped before that could stay unmapped. Sets $announced_frame to the
# frame it announces, "left right top bottom".
wait_for_frame_answer() {
  announced_frame=''
  wait_until 30 "answer of the manager's to a frame request" answers_frame_request
}
answers_frame_request() {
  announced_frame=$(bounded "$CLIENT_SECONDS" env QT_QPA_PLATFORM=xcb "$TALVEX_FRAME_ESTIMATE" 50)
}

# frame_from_extents: sets $frame to the frame around the client area as the
# manager sets it in _NET_FRAME_EXTENTS, "left right top bottom", once it
# has.
frame_from_extents() {
  wait_until 30 "frame extents of the manager's" has_frame_extents
  frame=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
}
has_frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= '; }

# frame_from_parent: sets $frame, "left right top bottom", to the frame that
# the window manager's own window around the client area makes, where it
# sets no _NET_FRAME_EXTENTS.
frame_from_parent() {
  local parent x y width height client_x client_y
  parent=$(xwininfo -id "$window" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  read -r x y width height < <(xwininfo -id "$parent" \
    | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: *//p; s/.*Height: *//p' | paste -sd' ')
  read -r client_x client_y < <(client_position)
  frame="$((client_x - x)) $((x + width - client_x - WINDOW_WIDTH)) $((client_y - y))"
  frame+=" $((y + height - client_y - WINDOW_HEIGHT))"
}

# client_position: the client area's position as the X server has it, "x y".
client_position() {
  xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p' | paste -sd' '
}

# loaded_platform LOG: the platform plugin that Qt loaded, from its plugin
# log (QT_DEBUG_PLUGINS=1).
loaded_platform() {
  sed -n 's#.*plugins/platforms/libq\([a-z-]*\)\.so" loaded library.*#\1#p' "$1" | tail -1
}

# x11_scale SCALE HOW: sets an X11 desktop's scale, before its window manager
# starts, as the desktop's own settings do: HOW is xrdb (Xft.dpi in the X
# resources, as a plain session's .Xresources sets it) or xsettings (Xft/DPI
# from a settings manager, xsettingsd here, as Xfce's and GNOME's publish it).
x11_scale() {
  local dpi
  dpi=$(awk -v s="$1" 'BEGIN { print int(96 * s + 0.5) }')
  case "$2" in
    xrdb) echo "Xft.dpi: $dpi" | xrdb -merge || fail "xrdb cannot set Xft.dpi" ;;
    xsettings)
      echo "Xft/DPI $((dpi * 1024))" >"$work/xsettingsd.conf"
      xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
      on_exit "kill $! 2>/dev/null"
      wait_until 20 "settings manager" xsettingsd_runs
      ;;
  esac
}
# xsettingsd_runs: whether xsettingsd has its window on the display, which it
# makes as it takes the settings selection.
xsettingsd_runs() { xwininfo -root -children 2>/dev/null | grep -q '"xsettingsd"'; }
x11_panel() { awk -v s="$1" -v w="$PANEL_WIDTH" -v h="$PANEL_HEIGHT" 'BEGIN { printf "%dx%d", w * s, h * s }'; }
