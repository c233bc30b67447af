#!/usr/bin/env bash
# Takes the screenshots a reviewer of the placeholder art needs, headless, into one folder: the title, the places
# screen with each entry selected, the stage list, the shop, the save screen, a stage at rest, the hero's attacks,
# skills, an enemy hit, the hero hit, the final boss, and both areas of every stage for both heroes.
#   scripts/screenshots.sh [OUTPUT_DIR]        (default build/screenshots)
# SCREENSHOTS_ONLY=WORD takes only the sessions whose name holds WORD (menus, action, boss, hero0-stage, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
scripts/setup.sh
source scripts/build_flags.sh  # build/release as scripts/test.sh configures it
cmake -S . -B build/release -G Ninja "${common_flags[@]}" "${release_flags[@]}" > /dev/null
cmake --build build/release -j 4 --target screenshots > /dev/null
rm -rf "$out"
mkdir -p "$out"
build/release/tools/screenshots "$out"
echo "screenshots written to $out"
