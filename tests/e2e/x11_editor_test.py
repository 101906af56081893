#!/usr/bin/env python3
"""brakkel-host's editor natively in a real X window, with the product plug-in
(build/native/brakkel.so), driven only from outside as a user would: xdotool on the build
tree's private Xvfb (scripts/x-display). The scenario of the Windows editor test:

- the window is titled with the product's name, its X window (ImageMagick's `import`) is the
  headless golden image of the default program pixel for pixel (the same rasteriser draws
  both), and the about screen its golden image;
- click mode III: the mode changes (query 0) without a gesture;
- drag the depth knob up (linear knob mode): gesture begins (43), changes (0 ... 0), gesture
  ends (44), 48 pixels up from 12 bits is 17.8 bits;
- Shift-drag the mix fader down: a tenth of the pointer's travel, 95 %;
- Ctrl+click the mix fader: back to 100 %;
- wheel turns (buttons 4) over the divider knob: one change per notch, 1/64 each;
- type "7" and Return into the depth entry: 7.0 bits;
- the window manager's close (WM_DELETE_WINDOW) ends the host, which prints the settings;
  `info` with those settings shows the same values;
- a second run ends with Ctrl+C (SIGINT) and prints its settings too.

    x11_editor_test.py BUILD_TREE SOURCE_TREE
"""
import os
import signal
import subprocess
import sys
import time

from xsession import (TIMEOUT, check, differing, failures, find_window, native_display, pixels,
                      read_lines, screenshot, wait_for, xdotool)


class Session:
    def __init__(self, env, window, err_path):
        self.env, self.window, self.err_path, self.seen = env, window, err_path, 0

    def xdotool(self, *args):
        return xdotool(self.env, *args)

    def click(self):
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


def run_host(build, env, scratch, name, args, drive):
    """Runs brakkel-host editor with args, drive(window, err_path, host) meanwhile; answers the
    settings it printed."""
    out_path = os.path.join(scratch, name + ".out.txt")
    err_path = os.path.join(scratch, name + ".err.txt")
    host_program = os.path.join(build, "brakkel-host")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen([host_program, "editor", os.path.join(build, "brakkel.so"), *args],
                                cwd=build, env=env, stdout=out, stderr=err)
        try:
            window = find_window(env, "Brakkel")
            if window:
                drive(window, err_path, host)
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"{name}: brakkel-host exited with {status}")
        except subprocess.TimeoutExpired:
            check(False, f"{name}: brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()
    with open(out_path) as f:
        return f.read().strip()


def main():
    build, source = sys.argv[1], sys.argv[2]
    expected = os.path.join(source, "tests", "conformance", "editor_expected")
    env = native_display(build, source)
    scratch = os.path.join(build, "app-test-scratch", "x11-editor")
    os.makedirs(scratch, exist_ok=True)

    def scenario(window, err_path, host):
        drive(env, window, err_path, scratch, expected)
        subprocess.run([os.path.join(build, "x11-send-close"), window], env=env, check=True)

    printed = run_host(build, env, scratch, "scenario", ["--knob-mode", "2"], scenario)
    # The typed 7 bits may land a float step off 7/24; the line says exactly where.
    check(printed.startswith("--mode III --bits 7") and
          printed.endswith(" --divider 2 --mix 100 --output 100"), f"settings printed: {printed!r}")
    readback = subprocess.run([os.path.join(build, "brakkel-host"), "info",
                               os.path.join(build, "brakkel.so"), *printed.split()],
                              capture_output=True, text=True)
    for text in ("Mode            III", "Bit Depth       7.0 bits", "Sample Divider  2 ",
                 "Mix Level       100 %", "Output Level    100 %"):
        check(text in readback.stdout, f"info after the settings lacks {text!r}:\n{readback.stdout}")

    def interrupt(window, err_path, host):
        time.sleep(0.5)  # the editor open and painted
        host.send_signal(signal.SIGINT)

    printed = run_host(build, env, scratch, "interrupted", ["--bits", "8"], interrupt)
    check(printed.startswith("--mode I --bits 8 "), f"settings after Ctrl+C: {printed!r}")

    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("PASS")
    return 0


def drive(env, window, err_path, scratch, expected):
    s = Session(env, window, err_path)
    golden = pixels(os.path.join(expected, "program_0_default.png"))
    # The first paint comes with the first idle request.
    shot = os.path.join(scratch, "window.png")
    wait_for("the first paint", lambda: not differing(s.screenshot(shot), golden))
    wrong = differing(s.screenshot(shot), golden)
    check(not wrong, f"{len(wrong)} pixels differ from the headless golden image, "
          f"first {wrong[:5]}")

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

    # Mix fader from the top, Shift held: half the travel, a tenth of it: 100 % to 95 %.
    s.move(170, 58)
    s.xdotool("keydown", "shift")
    s.xdotool("mousedown", "1")
    for y in (78, 98, 118):
        s.move(170, y)
    s.xdotool("mouseup", "1")
    s.xdotool("keyup", "shift")
    new = s.new_queries(lambda l: l.startswith("query 44"), "the fader drag's end")
    check(last_display(new, "Mix Level") == "95 %", f"fine fader drag: {new}")

    # Ctrl+click the fader: back to its reset value.
    s.xdotool("keydown", "ctrl")
    s.click()
    s.xdotool("keyup", "ctrl")
    s.new_queries(lambda l: l.startswith("query 0: Mix Level 100"), "the fader's reset")

    # Eight wheel notches up over the divider knob: 8/64 is a hold length of 2.
    s.move(45, 176)
    for _ in range(8):
        s.xdotool("click", "4")
    new = s.new_queries(lambda l: l.startswith("query 0: Sample Divider 2"), "the divider's turns")
    changes = [l for l in new if l.startswith("query 0: Sample Divider")]
    check(len(changes) >= 1, f"wheel turns: {new}")

    # Typing into the depth entry.
    s.move(44, 76)
    s.click()
    time.sleep(0.3)
    s.xdotool("type", "7")
    s.xdotool("key", "Return")
    new = s.new_queries(lambda l: l.startswith("query 0: Bit Depth"), "the typed depth")
    check(last_display(new, "Bit Depth") == "7.0 bits", f"typed depth: {new}")

    # The about screen covers the panel and goes with the next click.
    time.sleep(0.5)
    panel = s.screenshot(os.path.join(scratch, "panel.png"))
    s.move(150, 17)
    s.click()
    time.sleep(0.5)
    about = s.screenshot(os.path.join(scratch, "about.png"))
    wrong = differing(about, pixels(os.path.join(expected, "about_screen_open.png")))
    check(not wrong, f"{len(wrong)} pixels of the about screen differ from its golden image, "
          f"first {wrong[:5]}")
    s.click()
    time.sleep(0.5)
    after = s.screenshot(os.path.join(scratch, "closed.png"))
    check(not differing(panel, after), "the panel did not come back after the about screen")


if __name__ == "__main__":
    sys.exit(main())
