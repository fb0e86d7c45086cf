# Sourced after x_session.sh by the tests that run the program under sway.
#   start_sway xwayland|native
# starts sway headless on one output of the screen's size, with a
# configuration and a runtime folder of its own; with XWayland ("xwayland",
# DISPLAY then points at it) or without ("native"). WAYLAND_DISPLAY names
# sway's socket by its full path, and the test's own clients get a runtime
# folder of their own in XDG_RUNTIME_DIR. sway refuses to run as root: as
# root, the test runs it as a system user of its own, and lets root's
# clients into its XWayland. sway_socket is its IPC socket, for swaymsg;
# sway_user holds the command prefix that runs a command as sway's user.
sway_dir="$work/sway" sway_socket='' sway_pid='' sway_user=()

start_sway() {
  local session=$1 user=talvex-sway
  mkdir -m 700 "$sway_dir" "$sway_dir/runtime" "$sway_dir/home"
  local xwayland=disable
  [[ "$session" == xwayland ]] && xwayland=force
  printf '%s\n' '# sway config file' 'font pango:monospace 8' "xwayland $xwayland" \
    "output HEADLESS-1 resolution ${SCREEN_WIDTH}x${SCREEN_HEIGHT} position 0 0" \
    >"$sway_dir/config"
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
  sway_pid=$!
  on_exit 'kill "$sway_pid" 2>/dev/null'
  local x_socket='' deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    [[ "$session" == xwayland ]] && { x_socket=$(x_socket_of "$sway_pid") || true; }
    sway_socket=$(ls "$sway_dir"/runtime/sway-ipc.*.sock 2>/dev/null | head -1) || true
    [[ -n "$sway_socket" && ("$session" == native || -n "$x_socket") ]] \
      && swaymsg -s "$sway_socket" -t get_version >/dev/null 2>&1 && break
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended at its start: $(tail -3 "$work/sway.log")"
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
  if [[ "$session" == native ]]; then
    unset DISPLAY
    return 0
  fi
  [[ -n "$x_socket" ]] || fail "sway started no XWayland"
  export DISPLAY=":${x_socket#X}"
  if ((${#sway_user[@]})); then
    # XWayland lets in only its own user's clients until told otherwise.
    root_let_in() {
      bounded "$CLIENT_SECONDS" "${sway_user[@]}" env -i DISPLAY="$DISPLAY" xhost +si:localuser:root \
        >/dev/null 2>&1
    }
    within 30 root_let_in || true
  fi
  xdpyinfo >/dev/null 2>&1 || fail "sway's XWayland lets no client in"
}
