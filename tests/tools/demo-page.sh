#!/usr/bin/env bash
# The demo's page as a user gets it: made by scripts/demo, moved to another folder (its
# links must all be relative), then loaded in headless Chromium with every image and audio
# element loaded and no console error. Leaves the screenshot in test-data/demo-page.png.
#   demo-page.sh SOURCE_DIR NATIVE_TREE WIN32_TREE
set -euo pipefail
source_dir=$1 native=$2 win32=$3
scratch=$native/test-data/demo-page
rm -rf "$scratch"
mkdir -p "$scratch"
BRAKKEL_NATIVE_TREE=$native BRAKKEL_WIN32_TREE=$win32 BRAKKEL_DEMO_OUT=$scratch/made \
  BRAKKEL_DEMO_KEEP_WINE=1 "$source_dir/scripts/demo" >"$scratch/demo.log"
grep -q "demo: open $scratch/made/index.html" "$scratch/demo.log"
mv "$scratch/made" "$scratch/moved"
"$source_dir/scripts/check-page" "$scratch/moved/index.html" "$native/test-data/demo-page.png"
