#!/usr/bin/env bash
# Runs the native and the Windows render_grid and fails unless they print the same lines.
set -euo pipefail
native="$1" windows="$2" wine_run="$3"
a=$(cd "$(dirname "$native")" && "$native")
b=$(cd "$(dirname "$windows")" && "$wine_run" "$windows" | tr -d '\r')
if [ "$a" != "$b" ]; then
  diff <(echo "$a") <(echo "$b") | head -20
  echo "native and Windows builds differ" >&2
  exit 1
fi
echo "$(echo "$a" | wc -l) cases bit-identical"
