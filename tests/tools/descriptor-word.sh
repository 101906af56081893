#!/usr/bin/env bash
# The Windows library and host built with another descriptor word (make magic): info shows
# the word, process renders what the usual build renders, validate's entry check passes;
# and each word's host refuses the other's library with one line naming both words.
#   descriptor-word.sh SOURCE_DIR WORD_TREE WIN32_TREE
set -euo pipefail
source_dir=$1 tree=$2 win32=$3
run() { "$source_dir/scripts/wine-run" "$@"; }
fail() { echo "descriptor word test: $*" >&2; exit 1; }

word=$(cat "$tree/descriptor-magic.txt")
[ "$word" != 0x516F7250 ] || fail "$tree was built with the usual word; nothing to test"
# 0x42726B31 -> 'Brk1' (0x42726B31), as brakkel-host shows words.
shown() {
  local text
  text=$(printf "\\x${1:2:2}\\x${1:4:2}\\x${1:6:2}\\x${1:8:2}")
  printf "'%s' (%s)" "$text" "$1"
}
ours=$(shown "$word")
usual=$(shown 0x516F7250)

scratch=$tree/test-data/descriptor-word
rm -rf "$scratch"
mkdir -p "$scratch/usual"
cp "$win32/Brakkel.dll" "$scratch/usual/"
cp "$source_dir/resources/demo-clip.wav" "$scratch/clip.wav"
cp "$tree/Brakkel.dll" "$scratch/"
cd "$scratch"
# Full paths, so that each host loads exactly the library meant: both trees hold a
# Brakkel.dll beside their brakkel-host.exe.
ours_dll=$scratch/Brakkel.dll usual_dll=$scratch/usual/Brakkel.dll

out=$(run "$tree/brakkel-host.exe" info "$ours_dll" | tr -d '\r')
grep -qxF "magic            $ours" <<<"$out" || fail "info does not show $ours: $out"
grep -q '^programs         5' <<<"$out" || fail "info lists no programs: $out"

run "$tree/brakkel-host.exe" process "$ours_dll" clip.wav ours.wav --program 2 \
  --encoding float >/dev/null
run "$win32/brakkel-host.exe" process "$usual_dll" clip.wav usual.wav --program 2 \
  --encoding float >/dev/null
cmp ours.wav usual.wav || fail "the two words' libraries render differently"

out=$(run "$tree/brakkel-host.exe" validate "$ours_dll" --only entry --seed 1 | tr -d '\r')
grep -q '^PASS  *entry' <<<"$out" || fail "validate's entry check does not pass: $out"

# A library with the other word: exit 1 and one line that names both words.
refused() {  # HOST EXPECTED FOUND ARGS...
  local host=$1 expected=$2 found=$3 status=0 err
  shift 3
  run "$host" "$@" >stdout.txt 2>stderr.txt || status=$?
  err=$(tr -d '\r' <stderr.txt)
  [ "$status" = 1 ] || fail "$* exits $status: $err"
  [ "$(wc -l <<<"$err")" = 1 ] || fail "$* says more than one line: $err"
  grep -qF "$found" <<<"$err" && grep -qF "$expected" <<<"$err" ||
    fail "$* does not name $found and $expected: $err"
}
refused "$tree/brakkel-host.exe" "$ours" "$usual" info "$usual_dll"
refused "$win32/brakkel-host.exe" "$usual" "$ours" info "$ours_dll"
refused "$tree/brakkel-host.exe" "$ours" "$usual" process "$usual_dll" clip.wav x.wav
[ ! -e x.wav ] || fail "process wrote x.wav with a refused library"
# validate: one FAIL line naming both words, and no check run.
status=0
out=$(run "$tree/brakkel-host.exe" validate "$usual_dll" --seed 1 | tr -d '\r') || status=$?
[ "$status" = 1 ] || fail "validate of the other word exits $status: $out"
[ "$(grep -c '^FAIL' <<<"$out")" = 1 ] && ! grep -q '^PASS' <<<"$out" ||
  fail "validate of the other word does not stop at one FAIL line: $out"
grep '^FAIL' <<<"$out" | grep -qF "$usual where this host expects $ours" ||
  fail "validate's FAIL line does not name both words: $out"
echo "descriptor word $ours: info, process and validate's entry check pass; $usual refused"
