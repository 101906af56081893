#!/usr/bin/env bash
# lilv's lv2bench over Brakkel's LV2 bundle and mda Degrade (Debian's mda-lv2, a bit-depth
# and sample-rate reducer): the same host measuring both the same way.
#
#   bench/lv2/lv2bench.sh [BUILD_DIR] [ROUNDS]     (default build/native, 9 rounds)
#
# lv2bench runs every plug-in at its port defaults (Brakkel: 12 bits, divider 1, full mix and
# output), 524288 frames in blocks of 512. It cannot set a control, so each mode gets a copy
# of the bundle whose mode port defaults to that mode. One lv2bench process measures Degrade
# and Brakkel in one mode (with the rest of mda's plug-ins between them); the rounds go
# through the modes in turn, so every pair of figures comes from one process and the modes
# alternate. lv2bench times each plug-in once, a few milliseconds, so on a busy machine its
# figures scatter widely: the table gives the median and the best of the rounds for each
# side, and the median of the ratios within one process. lv2bench feeds silence, with both
# channels in one buffer. bench-lv2-compare is the steadier measure (alternating stretches
# on noise).
set -euo pipefail

build=${1:-build/native}
rounds=${2:-9}
bundle="$build/brakkel.lv2"
uri=urn:corvalent-quillwork:brakkel
peer=http://drobilla.net/plugins/mda/Degrade
command -v lv2bench >/dev/null || { echo "lv2bench: lilv-utils is missing (scripts/bootstrap.sh)" >&2; exit 1; }
[ -d /usr/lib/lv2/mda.lv2 ] || { echo "lv2bench: mda-lv2 is missing (scripts/bootstrap-bench.sh)" >&2; exit 1; }
[ -f "$bundle/brakkel.ttl" ] || { echo "lv2bench: build $bundle first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/peer"
ln -s /usr/lib/lv2/mda.lv2 "$work/peer/mda.lv2"
for mode in 1 2 3 4; do
  mkdir -p "$work/mode$mode"
  cp -R "$bundle" "$work/mode$mode/"
  awk -v mode="$mode" '/lv2:symbol "mode"/ { inMode = 1 }
    inMode && /lv2:default/ { sub(/lv2:default [0-9.]+/, "lv2:default " mode); inMode = 0 }
    { print }' "$bundle/brakkel.ttl" >"$work/mode$mode/brakkel.lv2/brakkel.ttl"
done

: >"$work/results"
for round in $(seq "$rounds"); do
  for mode in 1 2 3 4; do
    LV2_PATH="$work/mode$mode:$work/peer" lv2bench -f 2>/dev/null |
      awk -v mode="$mode" -v uri="$uri" -v peer="$peer" '
        $4 == uri { ours = $3 / $2 } $4 == peer { theirs = $3 / $2; frames = $2; block = $1 }
        END { if (ours && theirs) printf "%d %.9g %.9g %d %d\n", mode, ours, theirs, frames, block }' \
      >>"$work/results"
  done
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
python3 - "$work/results" "$cpu" "$rounds" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print("lv2bench (%s), %s, %s rounds; %s frames in blocks of %s" % (
    "lilv", sys.argv[2], sys.argv[3], rows[0][3] if rows else "?", rows[0][4] if rows else "?"))
print("ns per frame, median (best)")
print("%-16s %18s %18s %12s" % ("Brakkel mode", "Brakkel", "mda Degrade", "ratio"))
names = {1: "I hold", 2: "II ramp", 3: "III delta hold", 4: "IV delta ramp"}
for mode in (1, 2, 3, 4):
    ours = [float(r[1]) for r in rows if int(r[0]) == mode]
    theirs = [float(r[2]) for r in rows if int(r[0]) == mode]
    if not ours:
        print("%-16s  no figures" % names[mode]); continue
    ratio = statistics.median(o / t for o, t in zip(ours, theirs))
    print("%-16s %9.2f (%5.2f) %9.2f (%5.2f) %12.2f" % (
        names[mode], statistics.median(ours) * 1e9, min(ours) * 1e9,
        statistics.median(theirs) * 1e9, min(theirs) * 1e9, ratio))
PY
