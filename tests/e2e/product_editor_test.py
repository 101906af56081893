#!/usr/bin/env python3
"""The effect's editor in brakkel-host's real window under Wine, used as a user would: xdotool
on the Xvfb display, nothing else. What the host shows on stderr (the queries the editor
sends) and the settings it prints on closing are checked, and the settings are read back
with a final `info`.

- the window, read with ImageMagick's `import`, is the headless golden image of the default
  program except inside the four value boxes, where the text is rasterised differently (no
  tolerance elsewhere); the about screen is its picture (bitmap 1010) except the band of its
  version line;
- click mode III: the mode changes (query 0) without a gesture;
- drag the depth knob up (linear knob mode): gesture begins (43), changes (0 ... 0), gesture
  ends (44), the value following the pointer: 48 pixels up from 12 bits is 17.8 bits;
- Shift-drag the mix fader down: a finer change than the pointer's travel alone would make;
- Ctrl+click the mix fader: back to 100 %;
- wheel turns over the divider knob: one change per notch, 1/64 each;
- type "7" and Return into the depth entry: 7.0 bits;
- the about screen opens with a click on the title and closes with another.

    product_editor_test.py WIN32_TREE SOURCE_TREE

Exits 77 (skipped) when the plug-in has no editor.
"""
import os
import subprocess
import sys
import time

from xsession import (SKIPPED, TIMEOUT, check, differing, display_environment, failures,
                      find_window, pixels, read_lines, screenshot, wait_for, wine_run, xdotool)

# Value boxes of the four entries (left, top, right, bottom): depth, divider, output, mix.
TEXT_BOXES = [(25, 71, 64, 82), (25, 141, 64, 152), (106, 31, 141, 42), (146, 31, 181, 42)]
# The about screen's version line, 172 pixels from the top.
VERSION_BAND = [(0, 164, 198, 192)]


class Session:
    def __init__(self, env, window, err_path):
        self.env, self.window, self.err_path, self.seen = env, window, err_path, 0

    def xdotool(self, *args):
        return xdotool(self.env, *args)

    def click(self):
        # Controls read the button's live state when the press arrives: hold it a moment.
        self.xdotool("mousedown", "1")
        time.sleep(0.2)
        self.xdotool("mouseup", "1")
        time.sleep(0.1)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.1)

    def new_queries(self, until, what):
        """Waits until a new stderr line satisfies until; answers the new lines so far."""
        found = wait_for(what, lambda: any(until(line)
                                           for line in read_lines(self.err_path)[self.seen:]))
        lines = read_lines(self.err_path)
        new, self.seen = lines[self.seen:], len(lines)
        return new if found else []

    def screenshot(self, path):
        return screenshot(self.env, self.window, path)


def last_display(lines, name):
    shown = [line[len("query 0: " + name) + 1:] for line in lines
             if line.startswith("query 0: " + name + " ")]
    return shown[-1] if shown else None


def main():
    win32, source = sys.argv[1], sys.argv[2]
    runner = wine_run(source)
    golden = os.path.join(source, "tests", "conformance", "editor_expected", "program_0_default.png")
    about_picture = os.path.join(source, "resources", "bitmap1010_about.bmp")
    info = subprocess.run([runner, "brakkel-host.exe", "info", "Brakkel.dll"], cwd=win32,
                          capture_output=True, text=True)
    if "(editor" not in info.stdout or not os.path.exists(golden):
        print("SKIP: Brakkel.dll has no editor, or its golden images are missing")
        return SKIPPED
    env = display_environment(source)
    scratch = os.path.join(win32, "app-test-scratch", "product-editor")
    os.makedirs(scratch, exist_ok=True)

    out_path, err_path = os.path.join(scratch, "out.txt"), os.path.join(scratch, "err.txt")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen([runner, "brakkel-host.exe", "editor", "Brakkel.dll",
                                 "--knob-mode", "2"], cwd=win32, env=env, stdout=out, stderr=err)
        try:
            drive(env, err_path, scratch, golden, about_picture)
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"brakkel-host exited with {status}")
        except subprocess.TimeoutExpired:
            check(False, "brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()

    with open(out_path) as f:
        printed = f.read().strip()
    # The typed 7 bits may land a float step off 7/24; the line says exactly where.
    check(printed.startswith("--mode III --bits 7") and
          printed.endswith(" --divider 2 --mix 100 --output 100"), f"settings printed: {printed!r}")
    readback = subprocess.run([runner, "brakkel-host.exe", "info", "Brakkel.dll", *printed.split()],
                              cwd=win32, capture_output=True, text=True)
    shown = readback.stdout
    for text in ("Mode            III", "Bit Depth       7.0 bits", "Sample Divider  2 ",
                 "Mix Level       100 %", "Output Level    100 %"):
        check(text in shown, f"info after the settings lacks {text!r}:\n{shown}")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("PASS")
    return 0


def drive(env, err_path, scratch, golden, about_picture):
    window = find_window(env, "Brakkel")
    if not window:
        return
    s = Session(env, window, err_path)
    time.sleep(0.5)  # the first paint and an idle pass
    before = s.screenshot(os.path.join(scratch, "window.png"))
    wrong = differing(before, pixels(golden), TEXT_BOXES)
    check(not wrong, f"{len(wrong)} pixels outside the value boxes differ from the "
          f"headless golden image, first {wrong[:5]}")

    # Mode III: a change without a gesture.
    s.move(54, 38)
    s.click()
    new = s.new_queries(lambda l: l.startswith("query 0: Mode"), "mode III")
    check(last_display(new, "Mode") == "III", f"mode button III: {new}")
    check(not any(l.startswith("query 43") for l in new), f"a gesture for a button: {new}")

    # Depth knob, linear: 48 pixels up from the press raise the value by 48/200.
    s.move(45, 106)
    s.xdotool("mousedown", "1")
    for y in (98, 86, 74, 58):
        s.move(45, y)
    s.xdotool("mouseup", "1")
    new = s.new_queries(lambda l: l.startswith("query 44"), "the depth drag's end")
    kinds = [l.split(":")[0] for l in new if not l.startswith("query 3")]
    check(kinds[:1] == ["query 43"] and kinds[-1:] == ["query 44"] and
          set(kinds[1:-1]) == {"query 0"}, f"depth drag queries: {new}")
    check(last_display(new, "Bit Depth") == "17.8 bits", f"depth after the drag: {new}")

    # Mix fader from the top, Shift held: 60 pixels down move it less than 60/120 of its range.
    s.move(170, 58)
    s.xdotool("keydown", "shift")
    s.xdotool("mousedown", "1")
    for y in (78, 98, 118):
        s.move(170, y)
    s.xdotool("mouseup", "1")
    s.xdotool("keyup", "shift")
    new = s.new_queries(lambda l: l.startswith("query 44"), "the fader drag's end")
    # Half the travel, a tenth of it with Shift: from 100 % to 95 %.
    check(last_display(new, "Mix Level") == "95 %", f"fine fader drag: {new}")

    # Ctrl+click the fader: back to its reset value.
    s.xdotool("keydown", "ctrl")
    s.click()
    s.xdotool("keyup", "ctrl")
    new = s.new_queries(lambda l: l.startswith("query 0: Mix Level 100"), "the fader's reset")

    # Eight wheel notches up over the divider knob: 8/64 is a hold length of 2.
    s.move(45, 176)
    for _ in range(8):
        s.xdotool("click", "4")
    new = s.new_queries(lambda l: l.startswith("query 0: Sample Divider 2"), "the divider's turns")

    # Typing into the depth entry.
    s.move(44, 76)
    s.click()
    time.sleep(0.3)
    s.xdotool("type", "7")
    s.xdotool("key", "Return")
    new = s.new_queries(lambda l: l.startswith("query 0: Bit Depth"), "the typed depth")
    check(last_display(new, "Bit Depth") == "7.0 bits", f"typed depth: {new}")

    # The about screen covers the panel and goes with the next click. (The knob follows the
    # typed value at the next idle call.)
    time.sleep(0.5)
    panel = s.screenshot(os.path.join(scratch, "panel.png"))
    s.move(147, 17)
    s.click()
    time.sleep(0.5)
    about = s.screenshot(os.path.join(scratch, "about.png"))
    wrong = differing(about, pixels(about_picture), VERSION_BAND)
    check(not wrong, f"{len(wrong)} pixels of the about screen outside its version line "
          f"differ from its picture, first {wrong[:5]}")
    s.click()
    time.sleep(0.5)
    after = s.screenshot(os.path.join(scratch, "closed.png"))
    check(not differing(panel, after, TEXT_BOXES), "the panel did not come back after the about screen")

    s.xdotool("key", "--window", s.window, "alt+F4")


if __name__ == "__main__":
    sys.exit(main())
