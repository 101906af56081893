#!/usr/bin/env python3
"""brakkel-host editor under Wine with the frame test plug-in, driven only from outside as a
user would, with xdotool on the Xvfb display:

- the window appears with the product's name as its title and the editor's size as its
  client area, and the editor opens in it after the knob mode;
- the window on the X server (ImageMagick's `import`) shows exactly the pixels that
  `editor --snapshot` reads back from the window inside the process;
- idle requests keep arriving from the timer while nobody touches anything;
- wheel turns over the editor reach the view under the pointer through the editor's own
  window, once: the frame keeps them from the host's window, so this host, which forwards
  turns that reach its window as the custom request 'zqRD' 'Whee', sends none of them on
  (no turn counted twice); the parameter changes they make show on stderr;
- a press held on the plug-in's gesture box shows the gesture beginning (query 43), the idle
  queries of its loop (query 3) and the gesture ending (query 44) on stderr;
- Alt+F4 closes the editor (request 15) and then the instance (request 1), and the settings
  printed are the value the wheel left.

    editor_window_test.py BUILD_TREE SOURCE_TREE
"""
import os
import struct
import subprocess
import sys

from xsession import (TIMEOUT, check, display_environment, failures, find_window, pixels,
                      read_lines, screenshot, wait_for, wine_run, xdotool)

TITLE = "Frame Test"


def as_float(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def main():
    build, source = sys.argv[1], sys.argv[2]
    runner = wine_run(source)
    env = display_environment(source)
    scratch = os.path.join("app-test-scratch", "editor-window")
    os.makedirs(os.path.join(build, scratch), exist_ok=True)
    log = os.path.join(build, scratch, "requests.txt")
    if os.path.exists(log):
        os.remove(log)
    # Relative, so that the Windows process finds it from the same working directory.
    env["BRAKKEL_TEST_REQUEST_LOG"] = scratch + "/requests.txt"

    out_path = os.path.join(build, scratch, "out.txt")
    err_path = os.path.join(build, scratch, "err.txt")
    # What the host reads back from its window, to hold against the X server's picture.
    snapshot = os.path.join(build, scratch, "snapshot.png")
    quiet = {k: v for k, v in env.items() if k != "BRAKKEL_TEST_REQUEST_LOG"}
    subprocess.run([runner, "brakkel-host.exe", "editor", "frame-test-plugin.dll", "--snapshot",
                    scratch + "/snapshot.png"], cwd=build, env=quiet, check=True,
                   capture_output=True)

    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen(
            [runner, "brakkel-host.exe", "editor", "frame-test-plugin.dll", "--knob-mode", "1"],
            cwd=build, env=env, stdout=out, stderr=err)
        try:
            drive(env, log, err_path, snapshot)
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"brakkel-host exited with {status}")
        except subprocess.TimeoutExpired:
            check(False, "brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()

    requests = read_lines(log)
    check(requests[-2:] == ["15", "1"],
          f"the last requests are {requests[-2:]}, not the editor's close and then the instance's")
    check(requests.count("15") == 1, "the editor closed more than once")
    # 0.5 and three wheel notches, one up and two down, a twentieth each in float arithmetic.
    step = as_float(1.0 / 20.0)
    level = 0.5
    for notch in (1, -1, -1):
        level = as_float(level + notch * step)
    with open(out_path) as f:
        printed = f.read()
    check(printed == f"--param Level={level:.9g}\n", f"settings printed: {printed!r}")
    with open(err_path) as f:
        shown = [line for line in f.read().splitlines() if line.startswith("query 0:")]
    check(shown == ["query 0: Level 0.55", "query 0: Level 0.50", "query 0: Level 0.45"],
          f"parameter changes shown: {shown}")
    if failures:
        print(f"{len(failures)} failure(s); requests: {requests[:4]} ... {requests[-4:]}")
        return 1
    print(f"PASS: {requests.count('19')} idle requests, 3 wheel turns, a gesture, "
          "closed with 15 then 1")
    return 0


def drive(env, log, err_path, snapshot):
    # The plug-in's log below has the client size the plug-in saw.
    window = find_window(env, TITLE)
    if not window:
        return
    wait_for("the editor to open", lambda: len(read_lines(log)) >= 3)
    opened = read_lines(log)[:3]
    check(opened == ["13", "61 1", f'14 198x214 "{TITLE}"'],
          f"requests before the editor shows: {opened}")

    # Nobody touches anything: the timer alone brings idle requests.
    wait_for("idle requests from the timer", lambda: read_lines(log).count("19") >= 5)
    seen = screenshot(env, window, os.path.join(os.path.dirname(snapshot), "screen.png"))
    read_back = pixels(snapshot)
    check(seen[:2] == (198, 214), f"the X server's picture is {seen[0]} x {seen[1]}")
    check(seen == read_back, "the X server shows other pixels than the snapshot read back")

    # One notch up and two down over the plug-in's gesture box, which turns "Level".
    xdotool(env, "windowfocus", "--sync", window)
    xdotool(env, "mousemove", "--window", window, "170", "40")
    xdotool(env, "click", "4")
    wait_for("a wheel turn up", lambda: "query 0: Level 0.55" in read_lines(err_path))
    xdotool(env, "click", "--repeat", "2", "--delay", "30", "5")
    wait_for("two wheel turns down", lambda: "query 0: Level 0.45" in read_lines(err_path))

    # Held on the gesture box (tests/plugin/FrameTestEffect.cpp) until two idle queries came.
    xdotool(env, "mousemove", "--window", window, "170", "40")
    xdotool(env, "mousedown", "1")
    wait_for("the gesture's idle queries",
             lambda: "query 43: Level" in read_lines(err_path) and
             read_lines(err_path)[read_lines(err_path).index("query 43: Level"):].count("query 3") >= 2)
    xdotool(env, "mouseup", "1")
    wait_for("the gesture's end", lambda: "query 44: Level" in read_lines(err_path))
    gesture = [line for line in read_lines(err_path) if line.startswith("query 4")]
    check(gesture == ["query 43: Level", "query 44: Level"], f"gesture queries: {gesture}")
    turns = [line for line in read_lines(log) if line.startswith("50 ")]
    check(turns == [], f"wheel turns the host forwarded as well: {turns}")

    xdotool(env, "key", "--window", window, "alt+F4")


if __name__ == "__main__":
    sys.exit(main())
