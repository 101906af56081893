#!/usr/bin/env bash
# The bundle's DSP library links no drawing, font or window code: it needs no library beyond
# the C and C++ run-time, and holds none of the symbols that the toolkit, the controls and
# the editor define. The same check must find them in the plug-in library, which builds its
# editor, or it could not see them at all.
#
#   dsp_library_check.sh DSP_LIBRARY PLUGIN_LIBRARY TOOLKIT_ARCHIVE...
set -euo pipefail
dsp=$1
with_editor=$2
shift 2

# Defined global code and data of the toolkit's archives, by mangled name.
toolkit=$(nm --defined-only -g "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u)
[ -n "$toolkit" ] || { echo "no symbols in the toolkit's archives: $*" >&2; exit 1; }

# What a library needs beyond the run-time, and which toolkit symbols it holds or calls.
foreign_needs() {
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -v -E '^(libstdc\+\+\.so|libm\.so|libgcc_s\.so|libc\.so|ld-linux[^ ]*\.so)' || true
}
toolkit_symbols() {
  comm -12 <(nm -a "$1" | awk '{ print $NF }' | sort -u) <(echo "$toolkit")
}

status=0
needs=$(foreign_needs "$dsp")
if [ -n "$needs" ]; then
  echo "$dsp needs: $needs" >&2
  status=1
fi
held=$(toolkit_symbols "$dsp")
if [ -n "$held" ]; then
  echo "$dsp holds $(wc -l <<<"$held") toolkit symbols, e.g.:" >&2
  head -5 <<<"$held" | c++filt >&2
  status=1
fi
if nm -D --undefined-only "$dsp" | grep -q -E ' (FT_|X[A-Z])'; then
  echo "$dsp calls FreeType or Xlib" >&2
  status=1
fi

# The check sees the editor where it is.
if [ -z "$(toolkit_symbols "$with_editor")" ] || ! readelf -d "$with_editor" | grep -q freetype; then
  echo "the check finds no editor in $with_editor, which builds one: it cannot see one" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$dsp: $(stat -c %s "$dsp") bytes, run-time libraries only, no toolkit symbol"
exit $status
