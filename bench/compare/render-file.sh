#!/usr/bin/env bash
# Whole-file render: brakkel-host against ffmpeg's acrusher on the same 10 minutes of music
# (the demo clip looped, as stereo 32-bit float), timed by hyperfine (median of several
# runs, after a warm-up run).
#
#   bench/compare/render-file.sh [BUILD_DIR]     (default build/native)
#
# Both read and write 32-bit float WAV through the page cache, at 8 bits with a hold of
# 6 frames: brakkel-host in mode I (hold and quantise, the same job as acrusher) and in
# mode IV (the slowest mode), acrusher with its anti-aliasing off. The test file is made
# once with ffmpeg from resources/demo-clip.wav and kept beside the outputs in
# BUILD_DIR/bench-render.
set -euo pipefail

build=${1:-build/native}
runs=${BENCH_RUNS:-7}
work="$build/bench-render"
host="$build/brakkel-host"
plugin="$build/brakkel.so"
for tool in ffmpeg hyperfine; do
  command -v "$tool" >/dev/null || { echo "render-file: $tool is missing (scripts/bootstrap-bench.sh)" >&2; exit 1; }
done
[ -x "$host" ] && [ -f "$plugin" ] || { echo "render-file: build $host and $plugin first" >&2; exit 1; }

mkdir -p "$work"
clip="$(dirname "$0")/../../resources/demo-clip.wav"
in="$work/demo-clip-600s-stereo-f32.wav"
if [ ! -f "$in" ]; then
  ffmpeg -v error -y -stream_loop -1 -i "$clip" -t 600 -c:a pcm_f32le "$in"
fi

hyperfine --warmup 1 --runs "$runs" --style basic \
  --export-markdown "$work/render.md" --export-json "$work/render.json" \
  -n "ffmpeg acrusher, 8 bits, samples 6" \
  "ffmpeg -v error -y -i $in -af acrusher=bits=8:samples=6:mix=1:mode=lin:aa=0 -c:a pcm_f32le $work/acrusher.wav" \
  -n "brakkel-host mode I, 8 bits, divider 6" \
  "$host process $plugin $in $work/brakkel-I.wav --mode I --bits 8 --divider 6 --mix 100 --output 100" \
  -n "brakkel-host mode IV, 8 bits, divider 6" \
  "$host process $plugin $in $work/brakkel-IV.wav --mode IV --bits 8 --divider 6 --mix 100 --output 100"

# Medians and their ratio to acrusher (the target is at most 0.5).
python3 - "$work/render.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
base = statistics.median(results[0]["times"])
print()
for r in results:
    m = statistics.median(r["times"])
    print(f"{r['command']:<42} median {m:7.3f} s   {m / base:5.2f} x acrusher")
PY
