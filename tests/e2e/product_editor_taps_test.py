#!/usr/bin/env python3
"""The effect's editor in brakkel-host's real window under Wine, with input that other hosts
and devices give: taps and the wheel.

Taps: `xdotool click 1` presses and releases in one burst, so the button is already up when
the press is handled (a touchpad tap, a tablet, remote desktop, a busy host). Each still does
what a held click does:
- mode III lights (query 0, no gesture);
- a tap on the mix fader moves it to the pointer (50 %), inside a gesture (43 ... 44);
- a tap left of the depth knob's centre turns it there (4.0 bits);
- Ctrl+tap on the mix fader resets it to 100 %, without a gesture;
- a tap on the depth entry opens it for typing ("7" and Return: 7.0 bits);
- a tap on the title opens the about screen, the next one closes it.

Wheel, first with a host that does not hand wheel turns on to the editor (--no-wheel-forward):
one notch over each knob and fader changes that parameter by one step (Shift: a tenth);
then with our usual host, which also forwards, one notch is still one step, not two.

    product_editor_taps_test.py WIN32_TREE SOURCE_TREE

Exits 77 (skipped) when the plug-in has no editor.
"""
import os
import subprocess
import sys
import time

from xsession import (SKIPPED, TIMEOUT, check, differing, display_environment, failures,
                      find_window, pixels, read_lines, screenshot, wait_for, wine_run, xdotool)

# The about screen's version line, 172 pixels from the top; masked when it is compared.
VERSION_BAND = [(0, 164, 198, 192)]
TEXT_BOXES = [(25, 71, 64, 82), (25, 141, 64, 152), (106, 31, 141, 42), (146, 31, 181, 42)]

DEPTH_KNOB, DIVIDER_KNOB = (45, 106), (45, 176)
MIX_FADER, OUTPUT_FADER = (170, 117), (130, 117)
DEPTH_ENTRY, TITLE, MODE_III = (44, 76), (147, 17), (54, 38)


class Session:
    """One brakkel-host editor window, the lines it writes on stderr read as they come."""

    def __init__(self, env, window, err_path):
        self.env, self.window, self.err_path, self.seen = env, window, err_path, 0

    def xdotool(self, *args):
        return xdotool(self.env, *args)

    def move(self, point):
        self.xdotool("mousemove", "--window", self.window, str(point[0]), str(point[1]))

    def tap(self, point):
        """Press and release in one burst: the release has happened before Wine hands the
        press to the editor's window."""
        self.move(point)
        self.xdotool("click", "1")

    def wheel(self, point, notches):
        self.move(point)
        self.xdotool("click", "--repeat", str(abs(notches)), "--delay", "30",
                     "4" if notches > 0 else "5")

    def expect(self, what, line):
        """Waits for a new stderr line that starts with line; answers the new lines so far
        (up to and including it), or [] after a failure."""
        def probe():
            lines = read_lines(self.err_path)
            for i in range(self.seen, len(lines)):
                if lines[i].startswith(line):
                    return lines[self.seen:i + 1]
            return None
        found = wait_for(f"{what} ({line!r})", probe)
        if not found:
            self.seen = len(read_lines(self.err_path))
            return []
        self.seen += len(found)
        return found

    def settle(self):
        """What arrives in the next half second: nothing is expected."""
        time.sleep(0.5)
        lines = read_lines(self.err_path)
        new = [line for line in lines[self.seen:] if line != "query 3"]
        self.seen = len(lines)
        return new


def changes(lines):
    return [line for line in lines if line != "query 3"]


def run_host(source, win32, env, scratch, name, extra, drive):
    err_path = os.path.join(scratch, name + "-err.txt")
    with open(os.path.join(scratch, name + "-out.txt"), "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen([wine_run(source), "brakkel-host.exe", "editor", "Brakkel.dll",
                                 *extra], cwd=win32, env=env, stdout=out, stderr=err)
        try:
            window = find_window(env, "Brakkel")
            if window:
                xdotool(env, "windowfocus", "--sync", window)
                session = Session(env, window, err_path)
                time.sleep(0.5)  # the first paint and an idle pass
                drive(session)
                xdotool(env, "key", "--window", window, "alt+F4")
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"{name}: brakkel-host exited with {status}")
        except subprocess.TimeoutExpired:
            check(False, f"{name}: brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()


def taps_and_wheel(about_picture, scratch):
    def drive(s):
        s.tap(MODE_III)
        new = changes(s.expect("a tap on mode III", "query 0: Mode"))
        check(new == ["query 0: Mode III"], f"tap on mode III: {new}")

        s.tap(MIX_FADER)
        new = changes(s.expect("the mix fader's gesture end", "query 44"))
        check(new[:1] == ["query 43: Mix Level"] and new[-1:] == ["query 44: Mix Level"] and
              "query 0: Mix Level 50 %" in new, f"tap on the mix fader: {new}")

        s.tap((29, 106))
        new = changes(s.expect("the depth knob's gesture end", "query 44"))
        check("query 0: Bit Depth 4.0 bits" in new and new[:1] == ["query 43: Bit Depth"],
              f"tap left of the depth knob's centre: {new}")

        s.move(MIX_FADER)
        s.xdotool("keydown", "ctrl")
        s.xdotool("click", "1")
        new = changes(s.expect("the mix fader's reset", "query 0: Mix Level"))
        s.xdotool("keyup", "ctrl")
        check(new == ["query 0: Mix Level 100 %"], f"Ctrl+tap on the mix fader: {new}")

        s.tap(DEPTH_ENTRY)
        time.sleep(0.3)
        s.xdotool("type", "7")
        s.xdotool("key", "Return")
        new = changes(s.expect("the typed depth", "query 0: Bit Depth"))
        check(new == ["query 0: Bit Depth 7.0 bits"], f"tap on the depth entry, 7: {new}")

        time.sleep(0.5)
        panel = screenshot(s.env, s.window, os.path.join(scratch, "panel.png"))
        s.tap(TITLE)
        time.sleep(0.5)
        about = screenshot(s.env, s.window, os.path.join(scratch, "about.png"))
        wrong = differing(about, pixels(about_picture), VERSION_BAND)
        check(not wrong, f"after a tap on the title, {len(wrong)} pixels differ from the about "
              f"screen's picture, first {wrong[:5]}")
        s.tap(TITLE)
        time.sleep(0.5)
        after = screenshot(s.env, s.window, os.path.join(scratch, "closed.png"))
        check(not differing(panel, after, TEXT_BOXES), "a second tap did not close the about screen")

        # The wheel, which this host keeps to itself: the editor's window takes it.
        for point, notches, keys, name, shown in (
                (DEPTH_KNOB, 1, None, "Bit Depth", "8.0 bits"),
                (DIVIDER_KNOB, 8, None, "Sample Divider", "2"),
                (MIX_FADER, -1, None, "Mix Level", "90 %"),
                (OUTPUT_FADER, -1, None, "Output Level", "90 %"),
                (OUTPUT_FADER, -1, "shift", "Output Level", "89 %")):
            line = f"query 0: {name} {shown}"
            if keys:
                s.xdotool("keydown", keys)
            s.wheel(point, notches)
            new = changes(s.expect(f"{notches} notch(es) over {name}", line))
            if keys:
                s.xdotool("keyup", keys)
            check(len(new) == abs(notches) and
                  all(l.startswith(f"query 0: {name} ") for l in new),
                  f"wheel over {name}: {new}")
            extra = s.settle()
            check(not extra, f"wheel over {name}: more came after {line!r}: {extra}")
    return drive


def forwarding_host(s):
    # Our host hands turns on too; the editor's window keeps them, so one notch is one step.
    s.wheel(MIX_FADER, -1)
    new = changes(s.expect("one notch down over the mix fader", "query 0: Mix Level"))
    check(new == ["query 0: Mix Level 90 %"], f"one notch with a forwarding host: {new}")
    extra = s.settle()
    check(not extra, f"one notch with a forwarding host counted twice: {extra}")


def main():
    win32, source = sys.argv[1], sys.argv[2]
    about_picture = os.path.join(source, "resources", "bitmap1010_about.bmp")
    info = subprocess.run([wine_run(source), "brakkel-host.exe", "info", "Brakkel.dll"],
                          cwd=win32, capture_output=True, text=True)
    if "(editor" not in info.stdout:
        print("SKIP: Brakkel.dll has no editor")
        return SKIPPED
    env = display_environment(source)
    scratch = os.path.join(win32, "app-test-scratch", "product-editor-taps")
    os.makedirs(scratch, exist_ok=True)
    run_host(source, win32, env, scratch, "no-forward", ["--no-wheel-forward"],
             taps_and_wheel(about_picture, scratch))
    run_host(source, win32, env, scratch, "forward", [], forwarding_host)
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
