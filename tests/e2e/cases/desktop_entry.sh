#!/usr/bin/env bash
# The desktop knows the window for the program's desktop entry: on X11 by its
# WM_CLASS, whose class is the entry's StartupWMClass and whose instance the
# program's name. Qt 6.4 sets no property of the desktop file's name on X11;
# a later Qt that does (_KDE_NET_WM_DESKTOP_FILE, _GTK_APPLICATION_ID) must
# give the entry's name. CTest passes the built entry as TALVEX_DESKTOP_ENTRY.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

app_id=$(basename "$TALVEX_DESKTOP_ENTRY" .desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$TALVEX_DESKTOP_ENTRY")
[[ -n "$wm_class" ]] || fail "$TALVEX_DESKTOP_ENTRY names no StartupWMClass"
property() { xprop -id "$window" -notype "$1" | sed -n 's/^[^=]*= //p'; }
on_fail 'xprop -id "$window" WM_CLASS _KDE_NET_WM_DESKTOP_FILE _GTK_APPLICATION_ID'
has_wm_class() { [[ "$(property WM_CLASS)" == "\"talvex\", \"$wm_class\"" ]]; }
wait_until 10 "WM_CLASS \"talvex\", \"$wm_class\"" has_wm_class
for name in _KDE_NET_WM_DESKTOP_FILE _GTK_APPLICATION_ID; do
  said=$(property "$name")
  [[ -z "$said" || "$said" == "\"$app_id\"" ]] || fail "$name is $said, not \"$app_id\""
  echo "$name: ${said:-not set}"
done
echo "PASS ($test_case)"
