# KWin, Plasma's window manager: kwin_x11 on Xvfb ("x11"), or kwin_wayland's
# virtual backend with XWayland ("xwayland"), each on a session bus of its
# own. Scaled, Plasma 6's session on a laptop's panel, with Plasma's default
# for X clients, "apply scaling themselves" ("scaled"), or "scaled by the
# system" ("scaled-by-system"), on kwin_wayland's X11 windowed backend,
# whose panel can be read back.
session_displays=(x11 xwayland scaled scaled-by-system)

session_start() {
  case "$1" in
    x11)
      start_xvfb
      dbus-run-session -- kwin_x11 --replace >"$work/wm.log" 2>&1 &
      wm_pid=$!
      ;;
    xwayland)
      # KWin 6.7 asks the user before it takes the input that XWayland's
      # XTEST clients make (xdotool's keys); the test's own settings let it
      # in.
      mkdir -p "$XDG_CONFIG_HOME"
      printf '%s\n' '[Xwayland]' 'XwaylandEisNoPrompt=true' >"$XDG_CONFIG_HOME/kwinrc"
      kwin_wayland_start --virtual --width "$SCREEN_WIDTH" --height "$SCREEN_HEIGHT"
      ;;
    scaled | scaled-by-system) kwin_scaled_start "$1" ;;
  esac
}

# kwin_wayland_start OPTION...: kwin_wayland with XWayland and the backend
# that OPTIONs name, and DISPLAY and WAYLAND_DISPLAY pointed at it. It runs
# from a copy: Debian's binary carries a file capability that a container
# may not grant ("Operation not permitted"), and its platform plugin wants
# the program's own name.
kwin_wayland_start() {
  mkdir "$work/bin"
  bounded "$CLIENT_SECONDS" cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland" \
    || fail "cannot copy kwin_wayland"
  start_compositor "$work/bin/kwin_wayland" "$@" --xwayland --socket talvex-test
  wait_until 60 "KWin's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
  use_xwayland_of_compositor 60
  export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
}

# The panel's pixels, set to the scale as Plasma's display settings set it
# (kscreen-doctor, through KWin's output management), which also give
# XWayland the panel's pixels where X clients scale themselves; and Xft.dpi
# there, as Plasma's start sets it from that scale. KWin's X11 windowed
# backend shows the panel in an X window of a private Xvfb, kwin_panel,
# from which the board is read back as KWin composites it.
kwin_scaled_start() {
  local clients_scale=true
  [[ "$1" == scaled-by-system ]] && clients_scale=false
  mkdir -p "$XDG_CONFIG_HOME"
  printf '%s\n' '[KScreen]' "XwaylandClientsScale=$clients_scale" >"$XDG_CONFIG_HOME/kdeglobals"
  local size
  size=$(x11_panel "$scale")
  start_xvfb "$size"
  kwin_panel=$DISPLAY
  kwin_wayland_start --x11-display "$kwin_panel" --width "${size%x*}" --height "${size#*x}"
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
  bounded 30 kscreen-doctor "output.X11-0.scale.$scale" >"$work/kscreen.log" 2>&1 \
    || fail "kscreen-doctor cannot set the scale: $(tail -3 "$work/kscreen.log")"
  if [[ "$clients_scale" == true ]]; then x11_scale "$scale" xrdb; fi
}

# KWin offers no frame requests: it gets a second once it has named itself.
session_ready() {
  wait_for_manager_name
  announced_frame=none
  sleep 1
}

# KWin lets every normal window be minimised.
session_offers_minimise=yes

# The scaled displays' hooks (scale_checks.sh). KWin tells X clients the
# scale where they scale themselves, and not at 100 %.
session_platform_at() { [[ "$display" == scaled || "$1" == 1 ]] && echo xcb || echo wayland; }
# The panel as KWin composites it, and the board found on it (find_board,
# against the board that scale_checks.sh expects, $board_picture) near the
# client area that KWin's script tells in whole logical pixels: KWin places
# windows on fractional ones at fractional scales.
session_board_shot() {
  local x y off near
  near=$(awk -v area="$1" -v s="$2" 'BEGIN { split(area, a, " "); printf "%d %d", a[2] * s + 0.5, a[3] * s + 0.5 }')
  DISPLAY=$kwin_panel bounded "$CLIENT_SECONDS" import -silent -window root "$work/panel.png" || return 1
  # shellcheck disable=SC2086 # near is two numbers
  read -r x y off < <("$TALVEX_FIND_BOARD" "$work/panel.png" "$board_picture" $near) || return 1
  [[ -n "$off" ]] || return 1
  convert "$work/panel.png" -crop "$(device_box 0 0 "$2" | cut -d+ -f1)+$x+$y" +repage "$3"
}

# kwin_script BODY: runs BODY, JavaScript in KWin's script engine, for each
# of the program's windows, w, and prints what it passes to say().
kwin_script() {
  local script=$work/script.js id
  printf '%s\n' 'const say = (...words) => console.info(["talvex-window", ...words].join(" "));' \
    'for (const w of workspace.windowList()) {' '  if (!w.caption.startsWith("Talvex")) continue;' \
    "$1" '}' >"$script"
  local before
  before=$(wc -l <"$work/wm.log")
  id=$(bounded "$CLIENT_SECONDS" dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.loadScript "string:$script" "string:talvex-$RANDOM" | awk '{ print $2 }') \
    || return 1
  bounded "$CLIENT_SECONDS" dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$id" \
    org.kde.kwin.Script.run >/dev/null || return 1
  within 5 kwin_script_printed "$before" || return 1
  tail -n +"$((before + 1))" "$work/wm.log" | sed -n 's/^js: talvex-window //p'
}
# kwin_windows: a line "OUTPUT FRAME_X FRAME_Y FRAME_W FRAME_H CLIENT_X
# CLIENT_Y DESKTOP_FILE" for each of the program's windows, in logical
# pixels, rounded: KWin places windows on fractional logical pixels at
# fractional scales.
kwin_windows() {
  kwin_script 'const f = w.frameGeometry, c = w.clientGeometry, r = Math.round;
say(w.output.name, r(f.x), r(f.y), r(f.width), r(f.height), r(c.x), r(c.y), w.desktopFileName);'
}
kwin_script_printed() { tail -n +"$(($1 + 1))" "$work/wm.log" | grep -q '^js: talvex-window '; }

# Natively the window is known from KWin's script; KWin centres its frame.
kwin_native() { [[ "$(session_platform_at "$scale")" == wayland ]]; }
session_client_area() {
  kwin_native || { x11_client_area "$@"; return; }
  local window output client_x client_y
  window=$(kwin_windows | head -1) && [[ -n "$window" ]] || return 1
  read -r output _ _ _ _ client_x client_y _ <<<"$window"
  echo "$output $client_x $client_y"
}
session_centre() {
  kwin_native || { x11_centre; return; }
  local frame_x frame_y frame_w frame_h client_x client_y
  read -r _ frame_x frame_y frame_w frame_h client_x client_y _ < <(kwin_windows | head -1)
  want_x=$(((PANEL_WIDTH - frame_w) / 2 + client_x - frame_x))
  want_y=$(((PANEL_HEIGHT - frame_h) / 2 + client_y - frame_y))
  echo "KWin's frame: ${frame_w}x$frame_h around the client area, at $frame_x,$frame_y"
}
session_app_id() { kwin_windows | head -1 | awk '{ print $NF }'; }
# Plasma's display settings change the panel's scale in place.
session_rescale() {
  bounded 30 kscreen-doctor "output.X11-0.scale.$1" >>"$work/kscreen.log" 2>&1
}
# Natively, a close as KWin's close button sends it.
session_close_window() {
  if kwin_native; then kwin_script 'w.closeWindow(); say("closed");' >/dev/null; else send_close; fi
}

# A player's input natively: keys and clicks into KWin's panel window on its
# Xvfb, which KWin takes as its own input devices', and the window's title,
# state and requests through KWin's script, as its own actions do them.
session_keys() {
  local key
  for key in "$@"; do DISPLAY=$kwin_panel bounded "$CLIENT_SECONDS" xdotool key --delay 20 "$key"; done
}
# session_click BUTTON: a click in the middle of the board, whose client area
# is in $area.
session_click() {
  local x y
  read -r _ x y <<<"$area"
  read -r x y < <(awk -v x="$x" -v y="$y" -v s="$scale" -v w="$WINDOW_WIDTH" -v h="$WINDOW_HEIGHT" \
    'BEGIN { printf "%d %d\n", (x + w / 2) * s, (y + h / 2) * s }')
  DISPLAY=$kwin_panel bounded "$CLIENT_SECONDS" xdotool mousemove "$x" "$y" click "$1"
}
# session_watch_removal, then session_removal_ms: when the window went from
# the desktop, in milliseconds of the system clock, as KWin tells it.
session_watch_removal() {
  kwin_script 'workspace.windowRemoved.connect(gone => {
  if (gone === w) console.info("talvex-removed " + Date.now());
});
say("watched");' >/dev/null
}
session_removal_ms() { sed -n 's/^js: talvex-removed //p' "$work/wm.log" | tail -1; }
session_title() { kwin_script 'say(w.caption);' | head -1; }
# Maximise, fullscreen and a larger size, as KWin's window menu asks them.
session_window_requests() {
  kwin_script 'w.setMaximize(true, true);
w.fullScreen = true;
const g = w.frameGeometry;
w.frameGeometry = {x: g.x, y: g.y, width: g.width + 100, height: g.height + 100};
say("asked");' >/dev/null
}
# session_window_state: "WIDTHxHEIGHT fullscreen|windowed", the client
# area's size in logical pixels.
session_window_state() {
  kwin_script 'const c = w.clientGeometry;
say(Math.round(c.width) + "x" + Math.round(c.height), w.fullScreen ? "fullscreen" : "windowed");' | head -1
}
