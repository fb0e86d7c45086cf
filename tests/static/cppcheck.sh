#!/usr/bin/env bash
# cppcheck over the program's own sources; any finding fails. Newer cppchecks
# note where they limit the branches they follow, which is no finding.
#   cppcheck.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2
exec cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --library=qt \
  --enable=warning,performance,portability,style --inline-suppr \
  --suppress=missingIncludeSystem --suppress=unmatchedSuppression \
  --suppress=normalCheckLevelMaxBranches \
  -I "$source_dir/src" -I "$build_dir/src/generated" -I "$source_dir/resources" \
  "$source_dir/src"
