# KWin, Plasma's window manager: kwin_x11 on Xvfb ("x11"), or kwin_wayland's
# virtual backend with XWayland ("xwayland"), each on a session bus of its
# own.
session_displays=(x11 xwayland)

session_start() {
  case "$1" in
    x11)
      start_xvfb
      dbus-run-session -- kwin_x11 --replace >"$work/wm.log" 2>&1 &
      wm_pid=$!
      ;;
    xwayland)
      # A copy: Debian's binary carries a file capability that a container
      # may not grant ("Operation not permitted"). Its platform plugin wants
      # the program's own name.
      mkdir "$work/bin"
      cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
      # KWin 6.7 asks the user before it takes the input that XWayland's
      # XTEST clients make (xdotool's keys); the test's own settings let it
      # in.
      mkdir -p "$XDG_CONFIG_HOME"
      printf '%s\n' '[Xwayland]' 'XwaylandEisNoPrompt=true' >"$XDG_CONFIG_HOME/kwinrc"
      start_compositor "$work/bin/kwin_wayland" --virtual --xwayland --width "$SCREEN_WIDTH" \
        --height "$SCREEN_HEIGHT" --socket talvex-test
      wait_until 60 "KWin's Wayland socket" test -S "$XDG_RUNTIME_DIR/talvex-test"
      use_xwayland_of_compositor 60
      export WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
      ;;
  esac
}

# KWin offers no frame requests: it gets a second once it has named itself.
session_ready() {
  wait_for_manager_name
  announced_frame=none
  sleep 1
}

# KWin lets every normal window be minimised.
session_offers_minimise=yes
