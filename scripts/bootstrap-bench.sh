#!/usr/bin/env bash
# Installs what the benchmarks need beyond the build: the peers we measure against (the
# LADSPA decimator and its header, ffmpeg, the LV2 bit-depth and rate reducer for lv2bench)
# and hyperfine for whole-file timings.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

packages=(swh-plugins ladspa-sdk ffmpeg hyperfine mda-lv2)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" = 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
echo "bootstrap-bench: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
