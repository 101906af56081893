#!/usr/bin/env python3
"""`brakkel-host editor --play` in the real window under Wine, heard through Wine's ALSA
driver on a private ALSA configuration (the file device over the null device: no sound card
needed), driven with xdotool as a user would: mode III, a knob drag, a fader drag, a typed
value, then the window closed.

- every change the host was told of (query 0 on stderr) is one line of the automation file;
- `process --automation` of that file renders the recording bit for bit, with the DLL under
  Wine and, when the native tree is beside this one, natively;
- what reached the device (the file device's output) begins with exactly the recorded
  samples.

    player_window_test.py WIN32_TREE SOURCE_TREE

Exits 77 (skipped) when the plug-in has no editor.
"""
import os
import subprocess
import sys
import time

from xsession import (SKIPPED, TIMEOUT, check, display_environment, failures, find_window,
                      read_lines, wait_for, wine_run, xdotool)


def data_chunk(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    return data[at + 8:] if at >= 0 else b""


def main():
    win32, source = sys.argv[1], sys.argv[2]
    runner = wine_run(source)
    info = subprocess.run([runner, "brakkel-host.exe", "info", "Brakkel.dll"], cwd=win32,
                          capture_output=True, text=True)
    if "(editor" not in info.stdout:
        print("SKIP: Brakkel.dll has no editor")
        return SKIPPED
    scratch = os.path.join(win32, "app-test-scratch", "player-window")
    os.makedirs(scratch, exist_ok=True)
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    env = display_environment(source)
    conf = os.path.join(scratch, "asound.conf")
    device = os.path.join(scratch, "device.raw")
    with open(conf, "w") as f:
        f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % device)
    env["ALSA_CONFIG_PATH"] = "/usr/share/alsa/alsa.conf:" + conf

    record, automation = os.path.join(scratch, "record.wav"), os.path.join(scratch, "moves.txt")
    out_path, err_path = os.path.join(scratch, "out.txt"), os.path.join(scratch, "err.txt")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen([runner, "brakkel-host.exe", "editor", "Brakkel.dll",
                                 "--knob-mode", "2", "--play", "test-data/demo-clip.wav",
                                 "--loop", "--record", record, "--automation", automation],
                                cwd=win32, env=env, stdout=out, stderr=err)
        try:
            drive(env, err_path)
            status = host.wait(timeout=TIMEOUT)
            check(status == 0, f"brakkel-host exited with {status}: {read_lines(err_path)[-3:]}")
        except subprocess.TimeoutExpired:
            check(False, "brakkel-host did not exit after its window closed")
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()
    if failures:
        return 1

    told = [l for l in read_lines(err_path) if l.startswith("query 0: ")]
    lines = [l for l in read_lines(automation) if l and l[0].isdigit()]
    starting = 5
    check(len(told) > 0, "the panel told the host of no change")
    check(len(lines) - starting == len(told),
          f"{len(told)} changes told, {len(lines) - starting} in the automation file")
    check(any(l.startswith("end ") for l in read_lines(automation)), "no end line")

    recorded = data_chunk(record)
    check(len(recorded) > 0, "nothing recorded")
    renders = [("the DLL under Wine",
                [runner, "brakkel-host.exe", "process", "Brakkel.dll", "test-data/demo-clip.wav",
                 os.path.join(scratch, "render-wine.wav"), "--automation", automation],
                os.path.join(scratch, "render-wine.wav"), win32)]
    native = os.path.join(os.path.dirname(win32), "native")
    if os.path.exists(os.path.join(native, "brakkel-host")):
        renders.append(("the native build",
                        [os.path.join(native, "brakkel-host"), "process",
                         os.path.join(native, "brakkel.so"), "test-data/demo-clip.wav",
                         os.path.join(scratch, "render-native.wav"), "--automation", automation],
                        os.path.join(scratch, "render-native.wav"), native))
    with open(record, "rb") as f:
        record_bytes = f.read()
    for what, command, path, cwd in renders:
        run = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
        check(run.returncode == 0, f"process with {what}: {run.stderr}")
        if run.returncode == 0:
            with open(path, "rb") as f:
                check(f.read() == record_bytes,
                      f"process --automation with {what} differs from the recording")
    with open(device, "rb") as f:
        sent = f.read()
    check(len(sent) >= len(recorded) and sent[:len(recorded)] == recorded,
          f"the device got other samples than the recording ({len(sent)} bytes sent, "
          f"{len(recorded)} recorded)")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"PASS: {len(told)} changes, {len(recorded)} bytes recorded")
    return 0


def drive(env, err_path):
    window = find_window(env, "Brakkel")
    if not window:
        return
    seen = [0]

    def x(*args):
        return xdotool(env, *args)

    def move(px, py):
        x("mousemove", "--window", window, str(px), str(py))
        time.sleep(0.1)

    def click():
        x("mousedown", "1")
        time.sleep(0.2)
        x("mouseup", "1")
        time.sleep(0.1)

    def wait_query(prefix, what):
        def probe():
            return any(l.startswith(prefix) for l in read_lines(err_path)[seen[0]:])
        wait_for(what, probe)
        seen[0] = len(read_lines(err_path))

    time.sleep(0.5)
    move(54, 38)  # mode III
    click()
    wait_query("query 0: Mode", "mode III")
    move(45, 106)  # the depth knob, dragged up
    x("mousedown", "1")
    for y in (98, 86, 74, 58):
        move(45, y)
    x("mouseup", "1")
    wait_query("query 44", "the knob drag's end")
    move(170, 58)  # the mix fader, dragged down
    x("mousedown", "1")
    for y in (70, 82, 94):
        move(170, y)
    x("mouseup", "1")
    wait_query("query 44", "the fader drag's end")
    move(44, 76)  # a typed depth
    click()
    time.sleep(0.3)
    x("type", "7")
    x("key", "Return")
    wait_query("query 0: Bit Depth 7.0", "the typed depth")
    time.sleep(0.3)
    x("key", "--window", window, "alt+F4")


if __name__ == "__main__":
    sys.exit(main())
