#!/usr/bin/env bash
# scripts/install-lv2 puts the bundle where LV2 hosts look: the first folder of LV2_PATH, or
# ~/.lv2; a second install replaces the first whole; lv2info then finds the plug-in there.
#
#   install_check.sh SCRIPT BUNDLE
set -euo pipefail
script=$1
bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-lv2: $*" >&2; exit 1; }

LV2_PATH="$work/first:$work/second" bash "$script" "$bundle" >/dev/null
[ -f "$work/first/brakkel.lv2/brakkel.ttl" ] || fail "not in the first folder of LV2_PATH"
[ ! -e "$work/second" ] || fail "wrote into the second folder of LV2_PATH"
cmp -s "$bundle/brakkel.so" "$work/first/brakkel.lv2/brakkel.so" || fail "library differs"
if [ -f "$bundle/brakkel_ui.so" ]; then
  cmp -s "$bundle/brakkel_ui.so" "$work/first/brakkel.lv2/brakkel_ui.so" || fail "UI library differs"
fi

touch "$work/first/brakkel.lv2/stale.ttl"
LV2_PATH="$work/first" bash "$script" "$bundle" >/dev/null
[ ! -e "$work/first/brakkel.lv2/stale.ttl" ] || fail "an earlier copy's file stayed"

(unset LV2_PATH; HOME="$work/home" bash "$script" "$bundle" >/dev/null)
[ -f "$work/home/.lv2/brakkel.lv2/manifest.ttl" ] || fail "not in ~/.lv2 without LV2_PATH"

listing=$(LV2_PATH="$work/first" lv2info urn:corvalent-quillwork:brakkel 2>"$work/err")
[ ! -s "$work/err" ] || fail "lv2info warns: $(cat "$work/err")"
grep -q "Bundle: *file://$work/first/brakkel.lv2/" <<<"$listing" || fail "lv2info does not find it there"
if [ -f "$bundle/brakkel_ui.so" ]; then
  grep -q "Binary: file://$work/first/brakkel.lv2/brakkel_ui.so" <<<"$listing" ||
    fail "lv2info does not find the panel (the LV2 UI) there"
fi
echo "install-lv2 installs where LV2 hosts look"
