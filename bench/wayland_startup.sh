#!/usr/bin/env bash
# Start-up in a Wayland session whose compositor starts XWayland only for its
# first X client, as sway and GNOME do by default: how long the program and
# a minimal Qt window take from exec to their window in the compositor's
# tree, each alone in a fresh headless sway (`xwayland enable`), at scales 1
# and 2; and the program where XWayland runs already (`xwayland force`),
# where it runs on XWayland at scale 1. Both programs are left to choose
# their platform, as a player's launcher starts them. The window's arrival
# is timed by sway's own window event, read as it comes.
#   wayland_startup.sh RUNS TALVEX MINIMAL
set -euo pipefail
runs=$1 talvex=$2 minimal=$3
# shellcheck source=../tests/lib/case.sh
source "$(dirname "$0")/../tests/lib/case.sh"

# sway refuses to run as root: as root, sway and both programs run as a
# system user of their own, so that XWayland, once started, lets them in.
as_user=()
if [[ "$(id -u)" -eq 0 ]]; then
  user="talvex-sway"
  id -u "$user" >/dev/null 2>&1 \
    || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" \
    || id -u "$user" >/dev/null || fail "cannot add the user $user"
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
  chmod 711 "$work"
fi
[[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix

# in_session COMMAND...: runs COMMAND in the session, as its user.
in_session() {
  "${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$sway_dir/home" \
    XDG_RUNTIME_DIR="$sway_dir/runtime" XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$wayland" \
    DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" "$@"
}
sway_dir=$work wayland='' display='' bus='' sway_pid=''
# A session bus, as a desktop session has: without one, libdbus would start
# one of its own for the accessibility bridge in either program's start.
# It stays in the case's process group, which the case ends at its end.
in_session dbus-daemon --session --nofork --print-address=1 >"$work/bus" &
wait_until 10 "the session bus's address" test -s "$work/bus"
bus=$(head -1 "$work/bus")

# start_sway SCALE XWAYLAND: a fresh sway on a 1280 x 800 panel at SCALE,
# with XWayland "enable" (on demand) or "force" (at once); sets sway_pid,
# sway_socket, wayland and display.
start_sway() {
  sway_dir=$work/sway-$((++sways))
  mkdir -m 700 "$sway_dir" "$sway_dir/runtime" "$sway_dir/home"
  printf '%s\n' "xwayland $2" \
    "output HEADLESS-1 resolution $((1280 * $1))x$((800 * $1)) scale $1 position 0 0" \
    >"$sway_dir/config"
  ((${#as_user[@]} == 0)) || chown -R "${as_user[1]#--reuid=}:${as_user[2]#--regid=}" "$sway_dir"
  (cd "$sway_dir" && exec "${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin \
    HOME="$sway_dir/home" XDG_RUNTIME_DIR="$sway_dir/runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$sway_dir/config") \
    >"$sway_dir/log" 2>&1 &
  sway_pid=$!
  wait_until 30 "sway answering on its socket" sway_answers
  wayland=$(find "$sway_dir/runtime" -maxdepth 1 -type s -name 'wayland-[0-9]*' | head -1)
  [[ -n "$wayland" ]] || fail "sway made no Wayland socket"
  # sway names its X display in the environment of what it starts.
  in_session swaymsg -s "$sway_socket" "exec env >$sway_dir/home/env" >/dev/null
  wait_until 10 "sway's environment" grep -q '^DISPLAY=' "$sway_dir/home/env"
  display=$(sed -n 's/^DISPLAY=//p' "$sway_dir/home/env")
  if [[ "$2" == force ]]; then
    wait_until 30 "sway's XWayland" x_answers
  fi
}
x_answers() { in_session xdpyinfo -display "$display" >/dev/null 2>&1; }
sway_answers() {
  sway_socket=$(find "$sway_dir/runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -1)
  [[ -n "$sway_socket" ]] && in_session swaymsg -s "$sway_socket" -t get_version >/dev/null 2>&1
}
stop_sway() {
  [[ -n "$sway_pid" ]] || return 0
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
  sway_pid=''
}
on_exit 'stop_sway'

# time_start PROGRAM: sets ms to the milliseconds from exec to the
# program's window in sway's tree, and shell to the shell it came by
# (xdg_shell natively, xwayland).
time_start() {
  local events=$sway_dir/events program_pid reader_pid started arrived
  # Each event line stamped as it arrives; the subscription is in place
  # once its first tick event has come.
  in_session swaymsg -s "$sway_socket" -r -m -t subscribe '["window", "tick"]' \
    | while IFS= read -r line; do printf '%s %s\n' "$(now_us)" "$line"; done >"$events" &
  reader_pid=$!
  wait_until 10 "sway's window events" grep -q '"first": *true' "$events"
  started=$(now_us)
  in_session "$1" >"$sway_dir/program.log" 2>&1 &
  program_pid=$!
  wait_until 30 "the window of $(basename "$1") in sway's tree" grep -q '"change": *"new"' "$events"
  arrived=$(grep -m1 '"change": *"new"' "$events" | cut -d' ' -f1)
  shell=$(grep -m1 '"change": *"new"' "$events" | cut -d' ' -f2- | jq -r '.container.shell')
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  kill "$reader_pid" 2>/dev/null || true
  ms=$(awk -v a="$arrived" -v s="$started" 'BEGIN { printf "%.3f", (a - s) / 1000 }')
}

# summary LABEL FILE TARGET: a row of the median, p99 and max of FILE's
# first column, in ms.
summary() {
  sort -n "$2" | awk -v label="$1" '{ v[NR] = $1 }
    END { p = int(NR * 0.99 + 0.999); if (p > NR) p = NR
      printf "ROW\t%s [%d runs]\t%.3f ms\t%.3f ms\t%.3f ms\t-\t-\n", label, NR, v[int((NR + 1) / 2)], v[p], v[NR] }'
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

sways=0 ms='' shell=''
for scale in 1 2; do
  : >"$work/program" && : >"$work/minimal" && : >"$work/shells"
  for ((run = 0; run < runs; run++)); do
    # Each in a sway of its own, whose XWayland has not started; the order
    # alternates, so that neither always comes first after a sway's start.
    for which in $( ((run % 2)) && echo minimal program || echo program minimal); do
      start_sway "$scale" enable
      binary=$talvex
      [[ "$which" == minimal ]] && binary=$minimal
      time_start "$binary"
      echo "$ms" >>"$work/$which"
      [[ "$which" == program ]] && echo "$shell" >>"$work/shells"
      stop_sway
    done
  done
  summary "start-up, sway at scale $scale, XWayland on demand: the program" "$work/program"
  summary "start-up, sway at scale $scale, XWayland on demand: minimal Qt window" "$work/minimal"
  ratio=$(awk -v p="$(median "$work/program")" -v m="$(median "$work/minimal")" 'BEGIN { printf "%.3f", p / m }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.15) ? "pass" : "FAIL" }')
  printf 'ROW\tstart-up ratio to minimal, sway at scale %s, XWayland on demand\t%s x\t-\t-\t<=1.15\t%s\n' \
    "$scale" "$ratio" "$verdict"
  printf 'ROW\t  the program ran on (sway at scale %s, XWayland on demand)\t%s\t-\t-\t-\t-\n' \
    "$scale" "$(sort "$work/shells" | uniq -c | awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }')"
done

# For comparison: XWayland started with sway, where the program runs on it.
: >"$work/program" && : >"$work/shells"
for ((run = 0; run < runs; run++)); do
  start_sway 1 force
  time_start "$talvex"
  echo "$ms" >>"$work/program"
  echo "$shell" >>"$work/shells"
  stop_sway
done
summary "start-up, sway at scale 1, XWayland running: the program" "$work/program"
printf 'ROW\t  the program ran on (sway at scale 1, XWayland running)\t%s\t-\t-\t-\t-\n' \
  "$(sort "$work/shells" | uniq -c | awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }')"
