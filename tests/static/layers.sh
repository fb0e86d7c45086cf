#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it:
#   platform  <-  board  <-  game  <-  main (the window)  <-  the program
#   platform  <-  platform/desktop (the desktop's services)  <-  the program
# The program's start (main/application.cpp) is the one place above the
# desktop's services that includes them. Qt's widget headers belong to the
# window and the desktop's services alone.
#   layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
found=0
# check FILES... -- ALLOWED-INCLUDE-PATTERN: the project headers that FILES
# include, other than those the pattern allows.
check() {
  local files=() hits
  while [[ "$1" != -- ]]; do files+=("$1"); shift; done
  hits=$(grep -rnE '#include "[a-z_]+/' "${files[@]}" | grep -vE "#include \"($2)" || true)
  if [[ -n "$hits" ]]; then echo "a layer includes one above it or beside it:"$'\n'"$hits"; found=1; fi
}
platform_core=(platform/*.h platform/*.cpp)
window=()
for file in main/*.h main/*.cpp; do
  [[ "$file" == main/application.* || "$file" == main/main.cpp ]] || window+=("$file")
done
check "${platform_core[@]}" -- 'platform/[a-z_]+\.h'
check platform/desktop -- 'platform/'
check board -- 'board/|platform/[a-z_]+\.h'
check game -- 'game/|board/|platform/[a-z_]+\.h'
check "${window[@]}" -- 'main/|game/|board/|platform/[a-z_]+\.h'
check main/application.h main/application.cpp main/main.cpp -- 'main/|game/|board/|platform/'

widgets=$(grep -rnE '#include <(QtWidgets/)?Q(Application|Widget|Style|MainWindow|Dialog)\b' \
  "${platform_core[@]}" board game || true)
if [[ -n "$widgets" ]]; then echo "widget headers outside the window:"$'\n'"$widgets"; found=1; fi
exit "$found"
