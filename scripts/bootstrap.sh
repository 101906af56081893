#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Brakkel.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth x11-utils xdotool imagemagick
  libsndfile1-dev libfreetype-dev fonts-liberation fonts-dejavu-core fonts-urw-base35 libstb-dev
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 python3-pil python3-matplotlib chromium
  locales
  lv2-dev lilv-utils sordi
  libx11-dev libxext-dev libxres-dev x11-apps jalv jackd2 libasound2-dev alsa-utils
  liblilv-dev libsuil-dev
)

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ "$need_i386" = 0 ] && [ "${#missing[@]}" = 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

if [ "$need_i386" = 1 ]; then
  echo "bootstrap: adding the i386 architecture (for wine32)"
  $sudo dpkg --add-architecture i386
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
