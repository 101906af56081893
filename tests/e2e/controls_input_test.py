#!/usr/bin/env python3
"""The controls under real input: brakkel-host editor under Wine opens the controls test
plug-in (tests/plugin/ControlsTestEditor.h), and xdotool moves the X pointer, holds buttons
and types on the Xvfb display while the controls poll GetAsyncKeyState and GetCursorPos:

- a drag on the slider bar reports the gesture around the changes, ending where the pointer
  went; Ctrl+click resets it to 0.5 without a gesture;
- a click on the about screen's hot area opens the picture over the whole editor (read back
  from the screen), and a click anywhere on it closes it;
- a click on the text entry opens a real edit box in the entry's colours (read back from the
  screen); typing and Return commit the text once.

    controls_input_test.py BUILD_TREE SOURCE_TREE
"""
import os
import subprocess
import sys
import time

from xsession import (TIMEOUT, check, display_environment, failures, find_window, pixels,
                      read_lines, screenshot, wait_for, wine_run, xdotool)

TITLE = "Controls Test"
ENTRY_FILL = (0, 15, 67)


def at(picture, x, y):
    """The (red, green, blue) of a pixel of a picture from xsession."""
    width, _, data = picture
    i = 3 * (y * width + x)
    return tuple(data[i:i + 3])


def press(env, window, x, y, modifier=None):
    """A left click held long enough for the control to see the button down."""
    xdotool(env, "mousemove", "--window", window, str(x), str(y))
    if modifier:
        xdotool(env, "keydown", modifier)
    xdotool(env, "mousedown", "1")
    time.sleep(0.3)
    xdotool(env, "mouseup", "1")
    if modifier:
        xdotool(env, "keyup", modifier)


def new_lines(log, seen):
    lines = read_lines(log)
    return lines[seen:]


def main():
    build, source = sys.argv[1], sys.argv[2]
    env = display_environment(source)
    scratch = os.path.join("app-test-scratch", "controls-input")
    os.makedirs(os.path.join(build, scratch), exist_ok=True)
    log = os.path.join(build, scratch, "controls.txt")
    if os.path.exists(log):
        os.remove(log)
    # Relative, so that the Windows process finds it from the same working directory.
    env["BRAKKEL_TEST_REQUEST_LOG"] = scratch + "/controls.txt"
    shot = os.path.join(build, scratch, "screen.png")
    about = pixels(os.path.join(source, "resources", "bitmap1010_about.bmp"))

    with open(os.path.join(build, scratch, "out.txt"), "w") as out, \
            open(os.path.join(build, scratch, "err.txt"), "w") as err:
        host = subprocess.Popen([wine_run(source), "brakkel-host.exe", "editor", "controls-test-plugin.dll"],
                                cwd=build, env=env, stdout=out, stderr=err)
        try:
            drive(env, log, about, shot)
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"brakkel-host exited with {status}")
        except subprocess.TimeoutExpired:
            check(False, "brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()
    if failures:
        print(f"{len(failures)} failure(s); log: {read_lines(log)}")
        return 1
    print("PASS: slider drag and Ctrl+click reset, about screen opened and closed, "
          "text typed into the edit box and committed with Return")
    return 0


def drive(env, log, about, path):
    window = find_window(env, TITLE)
    if not window:
        return
    xdotool(env, "windowfocus", "--sync", window)
    time.sleep(0.5)

    # A drag on the slider bar (20..180 wide at y 120..140): from x 60 to x 140.
    seen = len(read_lines(log))
    xdotool(env, "mousemove", "--window", window, "60", "130")
    xdotool(env, "mousedown", "1")
    wait_for("the drag's gesture", lambda: "begin 1" in new_lines(log, seen))
    xdotool(env, "mousemove", "--window", window, "140", "130")
    wait_for("the drag reaching 0.75", lambda: "changed 1 0.75 " in new_lines(log, seen))
    xdotool(env, "mouseup", "1")
    wait_for("the drag's end", lambda: "end 1" in new_lines(log, seen))
    drag = new_lines(log, seen)
    check(drag[0] == "begin 1" and drag[-1] == "end 1", f"drag: {drag}")
    values = [line for line in drag if line.startswith("changed 1 ")]
    check(values and values[0] == "changed 1 0.25 " and values[-1] == "changed 1 0.75 ",
          f"drag values: {values}")

    # Ctrl+click: the reset value, no gesture.
    seen = len(read_lines(log))
    press(env, window, 100, 130, "ctrl")
    wait_for("the reset", lambda: new_lines(log, seen))
    time.sleep(0.3)
    check(new_lines(log, seen) == ["changed 1 0.5 "], f"Ctrl+click: {new_lines(log, seen)}")

    # The about screen: its hot area opens it over the whole editor, a click anywhere closes it.
    seen = len(read_lines(log))
    press(env, window, 150, 15)
    wait_for("the about screen to open", lambda: "changed 9999 1 " in new_lines(log, seen))
    time.sleep(0.3)
    shot = screenshot(env, window, path)
    same = sum(1 for x in range(0, 198, 6) for y in range(0, 170, 6)
               if at(shot, x, y) == at(about, x, y))
    check(same > 0.9 * (33 * 29), f"the about picture on the screen: {same} of {33 * 29} samples")
    press(env, window, 20, 200)
    wait_for("the about screen to close", lambda: "changed 9999 0 " in new_lines(log, seen))

    # The text entry (40, 60)-(120, 76): a real edit box in the entry's colours.
    seen = len(read_lines(log))
    press(env, window, 80, 68)
    time.sleep(0.5)
    shot = screenshot(env, window, path)
    corners = [at(shot, x, y) for x, y in ((42, 62), (118, 62), (42, 74), (118, 74))]
    check(all(c == ENTRY_FILL for c in corners), f"the open box's fill on the screen: {corners}")
    xdotool(env, "type", "--delay", "50", "42")
    time.sleep(0.3)
    shot = screenshot(env, window, path)
    yellow = sum(1 for x in range(40, 121) for y in range(60, 77)
                 if at(shot, x, y)[0] > 200 and at(shot, x, y)[1] > 200 and at(shot, x, y)[2] < 100)
    check(yellow > 10, f"the typed text in the entry's colour: {yellow} pixels")
    xdotool(env, "key", "Return")
    wait_for("the commit", lambda: new_lines(log, seen))
    time.sleep(0.3)
    check(new_lines(log, seen) == ["changed 101 0 42"], f"text entry: {new_lines(log, seen)}")

    xdotool(env, "key", "--window", window, "alt+F4")


if __name__ == "__main__":
    sys.exit(main())
