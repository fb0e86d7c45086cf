#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it:
#   platform  <-  board  <-  game  <-  main
# The board takes only the plain stimulus type from the game. Qt's widget
# headers belong to the platform's implementation and the window alone.
#   layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
found=0
# check LAYER ALLOWED-INCLUDE-PATTERN
check() {
  local layer=$1 allowed=$2 hits
  hits=$(grep -rnE '#include "[a-z_]+/' "$layer" | grep -vE "#include \"($allowed)" || true)
  if [[ -n "$hits" ]]; then echo "$layer includes a layer above it:"$'\n'"$hits"; found=1; fi
}
check platform 'platform/'
check board 'board/|platform/|game/stimulus\.h'
check game 'game/|board/|platform/'
check main 'main/|game/|board/|platform/'

widgets=$(grep -rnE '#include <(QtWidgets/)?Q(Application|Widget|Style|MainWindow|Dialog)\b' \
  board game platform | grep -vE '^platform/desktop/(display_bell|window_placement)\.cpp:' || true)
if [[ -n "$widgets" ]]; then echo "widget headers outside the window:"$'\n'"$widgets"; found=1; fi
exit "$found"
