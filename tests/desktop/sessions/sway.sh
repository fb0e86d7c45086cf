# sway headless, on one output of the screen's size, with a configuration
# and a runtime folder of its own; with XWayland ("xwayland": DISPLAY points
# at it) or without ("wayland"); or as a player's session on a laptop's
# panel at a scale ("scaled": XWayland on, the program choosing).
# WAYLAND_DISPLAY names sway's socket by its full path, and the test's own
# clients get a runtime folder of their own in XDG_RUNTIME_DIR. sway refuses to run as root: as root, the test runs it
# as a system user of its own, and lets root's clients into its XWayland.
session_displays=(xwayland wayland scaled)
sway_dir="$work/sway" sway_socket='' sway_user=()
on_fail 'tail -5 "$work/sway.log"'

session_start() {
  local display=$1 user=talvex-sway
  mkdir -m 700 "$sway_dir" "$sway_dir/runtime" "$sway_dir/home"
  local xwayland=disable output="resolution ${SCREEN_WIDTH}x${SCREEN_HEIGHT}"
  [[ "$display" == wayland ]] || xwayland=force
  [[ "$display" == scaled ]] && output="$(sway_output_at "$scale")"
  printf '%s\n' '# sway config file' 'font pango:monospace 8' "xwayland $xwayland" \
    "output HEADLESS-1 $output position 0 0" >"$sway_dir/config"
  if [[ "$(id -u)" -eq 0 ]]; then
    id -u "$user" >/dev/null 2>&1 \
      || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" \
      || id -u "$user" >/dev/null || fail "cannot add the user $user"
    sway_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    chown -R "$user:$(id -g "$user")" "$sway_dir"
    chmod 711 "$work"  # the user may pass through to its folder, and no further
  fi
  [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
  (cd "$sway_dir" && exec "${sway_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin \
    HOME="$sway_dir/home" XDG_RUNTIME_DIR="$sway_dir/runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$sway_dir/config") >"$work/sway.log" 2>&1 &
  wm_pid=$!
  local x_socket='' deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    [[ "$display" != wayland ]] && { x_socket=$(x_socket_of "$wm_pid") || true; }
    sway_socket=$(ls "$sway_dir"/runtime/sway-ipc.*.sock 2>/dev/null | head -1) || true
    [[ -n "$sway_socket" && ("$display" == wayland || -n "$x_socket") ]] \
      && swaymsg -s "$sway_socket" -t get_version >/dev/null 2>&1 && break
    kill -0 "$wm_pid" 2>/dev/null || fail "sway ended at its start: $(tail -3 "$work/sway.log")"
    sleep 0.05
  done
  if [[ -z "$sway_socket" ]] || ! swaymsg -s "$sway_socket" -t get_version >/dev/null; then
    fail "sway does not answer on its socket"
  fi
  local wayland=''
  for wayland in "$sway_dir"/runtime/wayland-[0-9]*; do [[ -S "$wayland" ]] && break; done
  [[ -S "$wayland" ]] || fail "sway made no Wayland socket"
  export WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
  # The test's own clients' runtime folder, as a session gives each user one.
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  if [[ "$display" == wayland ]]; then
    unset DISPLAY
    return 0
  fi
  [[ -n "$x_socket" ]] || fail "sway started no XWayland"
  export DISPLAY=":${x_socket#X}"
  if ((${#sway_user[@]})); then
    # XWayland lets in only its own user's clients until told otherwise.
    within 30 root_let_in || true
  fi
  xdpyinfo >/dev/null 2>&1 || fail "sway's XWayland lets no client in"
  # XWayland 24 hands XTEST's input to the compositor's EI, and where there
  # is none (sway offers none) it loses the first event while it falls back
  # to its own: a Shift before there is any window takes that loss.
  xdotool key shift
}
root_let_in() {
  bounded "$CLIENT_SECONDS" "${sway_user[@]}" env -i DISPLAY="$DISPLAY" xhost +si:localuser:root \
    >/dev/null 2>&1
}

# swaycmd COMMAND: a command of sway's own, as a key binding runs it.
swaycmd() { swaymsg -s "$sway_socket" "$1"; }

# sway_node: the window as sway's tree has it, one line of JSON; nothing
# before sway manages it.
sway_node() {
  swaymsg -s "$sway_socket" -t get_tree \
    | jq -c --argjson id "$window" 'first(.. | objects | select(.window? == $id))'
}

# Its XWayland's window manager offers no frame requests, and sway has
# answered on its socket.
session_ready() {
  wait_for_manager_name
  announced_frame=none
}

# sway_placed: whether sway floats the window in its own size, where the X
# server has it; sets $node to the window's node in sway's tree.
sway_placed() {
  node=$(sway_node)
  [[ -n "$node" ]] && jq -e --argjson width "$WINDOW_WIDTH" --argjson height "$WINDOW_HEIGHT" \
    --arg at "$(client_position)" '.type == "floating_con" and .window_rect.width == $width
      and .window_rect.height == $height
      and "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)" == $at' <<<"$node" >/dev/null
}
# It floats because its size is fixed, in its own size; a tiled window would
# fill the screen. Once sway has placed it, its tree and the X server agree
# where the client area is.
session_after_map() {
  node=''
  within 30 sway_placed || true
  [[ -n "$node" ]] || fail "the window is not in sway's tree"
  jq -e '.type == "floating_con"' <<<"$node" >/dev/null \
    || fail "sway tiles the window: $(jq -c '{type, rect}' <<<"$node")"
  jq -e --argjson width "$WINDOW_WIDTH" --argjson height "$WINDOW_HEIGHT" \
    '.window_rect.width == $width and .window_rect.height == $height' <<<"$node" >/dev/null \
    || fail "sway floats the window in another size: $(jq -c .window_rect <<<"$node")"
  local tree_at
  tree_at=$(jq -r '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"' <<<"$node")
  [[ "$tree_at" == "$(client_position)" ]] \
    || fail "sway's tree has the client area at $tree_at, the X server at $(client_position)"
  echo "sway floats the window; client area at $(client_position)"
}

# sway sets no _NET_FRAME_EXTENTS: its tree has the frame, the title bar
# (deco_rect) above the rest (rect).
session_frame() {
  frame=$(sway_node | jq -r '"\(.window_rect.x)" +
    " \(.rect.width - .window_rect.x - .window_rect.width) \(.deco_rect.height + .window_rect.y)" +
    " \(.rect.height - .window_rect.y - .window_rect.height)"')
}

# sway announces no frame: it centres the client area, and the frame sits
# its title bar's height above the centre.
session_centred() {
  want_x=$(((SCREEN_WIDTH - WINDOW_WIDTH) / 2 - $1))
  want_y=$(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2 - $3))
  echo "sway announces no frame: the client area is centred"
}

# sway grants both, its own resize command and any client's request,
# whatever the size hints: there the board in a size forced on it is the
# tiled case's.
session_resize() { :; }

# sway takes a floating window's size from what it draws, even a picture
# drawn for the fullscreen state it has just left.
session_after_fullscreen() { echo "sway's tree after it: $(sway_window)"; }
session_window_report() { echo "sway's tree: $(sway_window)"; }
# sway_window: the window's kind, state and place in sway's tree.
sway_window() { sway_node | jq -c '{type, fullscreen_mode, rect, window_rect}'; }

session_tiles=yes
session_tile() { swaycmd "[id=$window] floating disable" >/dev/null; }
session_float() { swaycmd "[id=$window] floating enable" >/dev/null; }
session_close() { swaycmd "[id=$window] kill" >/dev/null; }

# Natively, sway's screenshots through its screencopy protocol.
session_screenshot() { grim "$1"; }

# sway_output_at SCALE: the output settings of the laptop's panel at SCALE,
# its mode in device pixels.
sway_output_at() {
  awk -v s="$1" -v w="$PANEL_WIDTH" -v h="$PANEL_HEIGHT" \
    'BEGIN { printf "resolution %dx%d scale %s", w * s, h * s, s }'
}

# The scaled session's hooks (scale_checks.sh).
# sway never tells X clients the scale: its XWayland's screen is the logical
# one, which sway scales up at any scale above 1.
session_platform_at() { [[ "$1" == 1 ]] && echo xcb || echo wayland; }
# session_client_area TITLE: "OUTPUT X Y", the output and the logical
# position on it of the client area of the window whose title begins with
# TITLE; nothing before sway maps it.
session_client_area() {
  local outputs node
  outputs=$(swaymsg -s "$sway_socket" -t get_outputs) || return 1
  node=$(swaymsg -s "$sway_socket" -t get_tree | jq -c --arg title "$1" \
    'first(.. | objects | select(.type? == "floating_con" and (.name? // "" | startswith($title))))') \
    || return 1
  [[ -n "$node" ]] || return 1
  jq -r --argjson outputs "$outputs" '(.rect.x + .window_rect.x) as $x | (.rect.y + .window_rect.y) as $y
    | first($outputs[] | select(.rect.x <= $x and $x < .rect.x + .rect.width)) as $o
    | "\($o.name) \($x - $o.rect.x) \($y - $o.rect.y)"' <<<"$node"
}
session_ratio_change_reason() { echo "the program runs on XWayland, whose windows sway scales itself"; }
# sway centres the client area.
session_centre() {
  want_x=$(((PANEL_WIDTH - WINDOW_WIDTH) / 2)) want_y=$(((PANEL_HEIGHT - WINDOW_HEIGHT) / 2))
}
# session_app_id TITLE: the Wayland app_id of that window.
session_app_id() {
  swaymsg -s "$sway_socket" -t get_tree | jq -r --arg title "$1" \
    'first(.. | objects | select(.name? // "" | startswith($title))) | .app_id // ""'
}
# session_board_shot AREA SCALE FILE: the board as sway's screenshot of its
# output has it.
session_board_shot() {
  local output x y
  read -r output x y <<<"$1"
  grim -o "$output" "$work/output.png" || return 1
  convert "$work/output.png" -alpha off -crop "$(device_box "$x" "$y" "$2")" +repage "$3"
}
# sway_con_id TITLE: the container of the window whose title begins with
# TITLE.
sway_con_id() {
  swaymsg -s "$sway_socket" -t get_tree \
    | jq -er --arg title "$1" 'first(.. | objects | select(.name? // "" | startswith($title))) | .id'
}
session_close_window() {
  local id
  id=$(sway_con_id "$1") && swaycmd "[con_id=$id] kill" >/dev/null
}
# session_add_output SCALE: a second panel of the same size at SCALE, to the
# right of the first; prints its name.
session_add_output() {
  local before after
  before=$(swaymsg -s "$sway_socket" -t get_outputs | jq -r '.[].name')
  swaycmd create_output >/dev/null || return 1
  after=$(swaymsg -s "$sway_socket" -t get_outputs | jq -r '.[].name' | grep -vxF "$before" | head -1)
  [[ -n "$after" ]] || return 1
  swaycmd "output $after $(sway_output_at "$1") position $PANEL_WIDTH 0" >/dev/null || return 1
  echo "$after"
}
session_focus_output() { swaycmd "focus output $1" >/dev/null; }
# session_move_window TITLE OUTPUT: moves the window, as the player's key
# binding for it does.
session_move_window() {
  local id
  id=$(sway_con_id "$1") && swaycmd "[con_id=$id] move container to output $2" >/dev/null
}
