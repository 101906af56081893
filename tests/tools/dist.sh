#!/usr/bin/env bash
# make dist's archives as a user gets them: each unpacked into an empty folder, and the
# plug-in found there loaded by brakkel-host info (the DLL by the Windows host under Wine,
# the Linux library by the unpacked host itself). Also: the same build gives the same bytes.
#   dist.sh SOURCE_DIR NATIVE_TREE WIN32_TREE
set -euo pipefail
source_dir=$1 native=$2 win32=$3
scratch=$native/test-data/dist
rm -rf "$scratch"
mkdir -p "$scratch/unpacked-win32" "$scratch/unpacked-linux"
dist() { BRAKKEL_NATIVE_TREE=$native BRAKKEL_WIN32_TREE=$win32 "$source_dir/scripts/dist" "$1" >/dev/null; }
dist "$scratch/first"
dist "$scratch/second"
cmp "$scratch/first/"*.zip "$scratch/second/"*.zip
cmp "$scratch/first/"*.tar.gz "$scratch/second/"*.tar.gz

version=$(cat "$native/version.txt")
zip=$scratch/first/Brakkel-$version-win32.zip
tarball=$scratch/first/brakkel-$version-linux-x86_64.tar.gz

fail() { echo "dist test: $*" >&2; exit 1; }
expect_info() {  # OUTPUT: the product's texts and its five programs
  grep -q '^product          Brakkel' <<<"$1" || fail "no product line in: $1"
  grep -q 'programs         5' <<<"$1" || fail "not five programs in: $1"
  grep -q 'Imperial Code' <<<"$1" || fail "no program names in: $1"
}

/usr/bin/python3 -m zipfile -e "$zip" "$scratch/unpacked-win32"
w=$scratch/unpacked-win32/Brakkel-$version-win32
[ "$(cd "$w" && ls | tr '\n' ' ')" = "Brakkel.dll LICENSE.txt README.txt programs.txt " ] ||
  fail "the zip holds: $(cd "$w" && ls)"
grep -q "Brakkel $version for Windows" "$w/README.txt" || fail "README names no version"
grep -q 'Imperial Code' "$w/programs.txt" || fail "programs.txt lacks the programs"
# Windows paths for the unpacked DLL: Wine maps / to drive Z:.
out=$("$source_dir/scripts/wine-run" "$win32/brakkel-host.exe" info "Z:${w//\//\\}\\Brakkel.dll" |
  tr -d '\r')
expect_info "$out"

tar -xzf "$tarball" -C "$scratch/unpacked-linux"
l=$scratch/unpacked-linux/brakkel-$version-linux-x86_64
for f in brakkel-host brakkel.so README.txt LICENSE programs.txt; do
  [ -f "$l/$f" ] || fail "the tarball lacks $f"
done
if [ -d "$native/brakkel.lv2" ] && [ ! -d "$l/brakkel.lv2" ]; then fail "the tarball lacks brakkel.lv2"; fi
out=$(cd "$l" && ./brakkel-host info ./brakkel.so)
expect_info "$out"
echo "dist test: $(basename "$zip") and $(basename "$tarball") unpack and load"
