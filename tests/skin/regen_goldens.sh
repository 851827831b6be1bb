#!/bin/sh
# Rewrites the golden pictures of the shipped skins (tests/skin/golden/*.png)
# from a dev build. Run it only when a change of the pictures is meant, and
# look at every changed PNG before committing it.
#   tests/skin/regen_goldens.sh [BUILD_DIR]     (default build/dev)
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
cmake --build "$build" --target skin_golden_test
LVX_REGENERATE_GOLDENS=1 LVX_PROGRAM_DIR="$PWD/$build/Lumivexor" \
  "$build/tests/skin/skin_golden_test" --gtest_brief=1
git status --short tests/skin/golden
