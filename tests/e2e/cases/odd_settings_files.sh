#!/usr/bin/env bash
# The desktop's sound settings are read only from regular files of sane size:
# a FIFO, a link to /dev/zero or a 64 MiB file in the place of GTK's
# settings.ini neither block the sound nor swell the program, and a close
# still ends it with status 0 within a second.
set -euo pipefail
# shellcheck source=../../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../../scripts/lib/x_session.sh"
test_case=$(basename "$0" .sh)
start_xvfb

settings="$work/config/gtk-3.0/settings.ini"
mkdir -p "$(dirname "$settings")" "$work/no-dirs"

# Runs the program with the settings file as it stands, types a wrong key,
# whose sound reads the settings, and prints the peak RSS in KiB.
peak_after_a_sound() {
  start_program 5 env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" \
    XDG_CONFIG_DIRS="$work/no-dirs" CANBERRA_DRIVER=pulse PULSE_SERVER="unix:$work/no-server" \
    "$TALVEX"
  keys x
  sleep 1
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
  "$TALVEX_SEND_CLOSE" "$window"
  wait_for_exit 1
  echo "$peak"
}

printf '[Settings]\ngtk-sound-theme-name=freedesktop\n' >"$settings"
normal=$(peak_after_a_sound)
echo "regular file: peak RSS $normal KiB"

for kind in fifo zero long_line; do
  rm -f "$settings"
  case "$kind" in
    fifo) mkfifo "$settings" ;;
    zero) ln -s /dev/zero "$settings" ;;
    long_line) head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' a >"$settings" ;;
  esac
  peak=$(peak_after_a_sound)
  echo "$kind: peak RSS $peak KiB, closed with status 0 within a second"
  ((peak <= normal + 4096)) || fail "$kind: peak RSS $peak KiB against $normal KiB"
done
echo "PASS ($test_case)"
