#!/usr/bin/env python3
"""The bundle's Turtle holds against LV2's own schemas (lv2_validate), and lv2info lists it
as expected and says nothing on stderr.

Usage: lv2info_check.py BUNDLE EXPECTED [--update]

lilv's order of presets, scale points and port types depends on where the bundle lies, so each
block (the plug-in, each port) is compared as a sorted list of lines.
"""
import os
import re
import subprocess
import sys
import tempfile

URI = "urn:corvalent-quillwork:brakkel"


def blocks(text):
    """Lines grouped into the header and one block per port, each sorted. A value continuing
    a list on a line of its own ("Type:", "Data URIs:") carries the list's label, so the order
    in which lilv lists the values does not matter."""
    groups = [[]]
    label = ""
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("Port ") and stripped.endswith(":"):
            groups.append([])
            label = ""
        if not stripped:
            continue
        labelled = re.match(r"([A-Z][A-Za-z ]*):(?:\s+(.*))?$", stripped)
        if labelled:
            label, value = labelled.group(1), labelled.group(2) or ""
        else:
            value = stripped
        groups[-1].append(label + ": " + value)
    return [sorted(g) for g in groups]


def main():
    bundle, expected_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    validate = subprocess.run(["lv2_validate", os.path.join(bundle, "manifest.ttl"),
                               os.path.join(bundle, "brakkel.ttl")],
                              capture_output=True, text=True)
    if validate.returncode != 0 or "Found 0 errors" not in validate.stdout:
        print("lv2_validate finds faults:\n%s%s" % (validate.stdout, validate.stderr))
        return 1
    with tempfile.TemporaryDirectory() as lv2_path:
        # Only our bundle, and LV2's core description, which names the plug-in classes.
        os.symlink(bundle, os.path.join(lv2_path, "brakkel.lv2"))
        os.symlink("/usr/lib/lv2/core.lv2", os.path.join(lv2_path, "core.lv2"))
        run = subprocess.run(["lv2info", URI], env=dict(os.environ, LV2_PATH=lv2_path),
                             capture_output=True, text=True)
        actual = run.stdout.replace("file://" + lv2_path + "/brakkel.lv2/", "@BUNDLE@/")
    if run.returncode != 0 or run.stderr:
        print("lv2info failed (%d) or warned:\n%s" % (run.returncode, run.stderr))
        return 1
    if "--update" in sys.argv:
        with open(expected_path, "w") as f:
            f.write(actual)
        return 0
    with open(expected_path) as f:
        expected = f.read()
    if not os.path.exists(os.path.join(bundle, "brakkel_ui.so")):
        # A build without X11 makes no panel, and the manifest declares none.
        expected = re.sub(r"\tUIs:\n(\t\t.*\n)*", "", expected)
    if blocks(actual) != blocks(expected):
        print("lv2info lists otherwise than %s:\n%s" % (expected_path, actual))
        return 1
    print("%s validates, and lv2info lists it as expected, with no warning" % URI)
    return 0


if __name__ == "__main__":
    sys.exit(main())
