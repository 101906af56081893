#!/usr/bin/env python3
"""`brakkel-host editor --play` in the real window, heard through a private ALSA configuration
(no sound card needed), driven with xdotool as a user would: mode III, a knob drag, a fader
drag, wheel turns, a typed value, then the window closed. Two drivers share the scenario:

- native: the X11 window of build/native on the tree's private Xvfb; the default device is
  ALSA's file device over the test clock device (tools/alsa_test_clock.c), which takes
  samples at a card's pace;
- wine: the Windows host and DLL, heard through Wine's ALSA driver; the default device is
  the file device over ALSA's null device.

Checks:
- every change the host was told of (query 0 on stderr) is one line of the automation file,
  in the same order and for the same parameter;
- `process --automation` of that file renders the recording's samples bit for bit, in the
  same sample format (under Wine: with the DLL under Wine and, when the native tree is beside
  this one, natively);
- what reached the device (the file device's output) begins with exactly the recorded
  samples.

    player_window_test.py native BUILD_TREE SOURCE_TREE ALSA_TEST_CLOCK_PLUGIN
    player_window_test.py wine WIN32_TREE SOURCE_TREE

Exits 77 (skipped) when the plug-in has no editor.
"""
import os
import subprocess
import sys
import time

from xsession import (SKIPPED, TIMEOUT, check, display_environment, failures, find_window,
                      native_display, read_lines, screenshot, wait_for, wine_run,
                      xdotool)

DEPTH_KNOB, DIVIDER_KNOB, MIX_FADER = (45, 106), (45, 176), (170, 58)
DEPTH_ENTRY, MODE_III = (44, 76), (54, 38)
STARTING_SETTINGS = 5


class NativeDriver:
    def __init__(self, build, source, alsa_plugin):
        self.tree, self.source, self.alsa_plugin = build, source, alsa_plugin
        self.env = native_display(build, source)

    def host(self, *args):
        return [os.path.join(self.tree, "brakkel-host"), *args]

    def plugin(self):
        return os.path.join(self.tree, "brakkel.so")

    def device_configuration(self, device):
        # The clock device paces the player as a card would; the null device would take a
        # looping input as fast as the processor runs.
        return ('pcm_type.brakkeltest { lib "%s" }\n'
                'pcm.clock { type brakkeltest }\n'
                'pcm.!default { type file; slave.pcm "clock"; file "%s"; format "raw" }\n'
                % (self.alsa_plugin, device))

    # ALSA's file device writes exactly what the player wrote.
    pads_silence = False

    def close(self, window):
        subprocess.run([os.path.join(self.tree, "x11-send-close"), window], env=self.env,
                       check=True)

    def renders(self, scratch):
        return [("the native build", self, os.path.join(scratch, "render-native.wav"))]


class WineDriver:
    def __init__(self, win32, source):
        self.tree, self.source = win32, source
        self.env = display_environment(source)

    def host(self, *args):
        return [wine_run(self.source), "brakkel-host.exe", *args]

    def plugin(self):
        return "Brakkel.dll"

    def device_configuration(self, device):
        # Wine's ALSA driver paces itself, so the null device under the file device will do.
        return 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % device

    # Wine's ALSA driver keeps the device fed whenever the program's next buffer is late: it
    # writes a period of silence (441 frames at 44.1 kHz) where an ALSA program would get an
    # underrun. Under load that happens now and then; the silence is in the file device's
    # output between our samples, which all arrive, in order, unchanged.
    pads_silence = True

    def close(self, window):
        xdotool(self.env, "key", "--window", window, "alt+F4")

    def renders(self, scratch):
        out = [("the DLL under Wine", self, os.path.join(scratch, "render-wine.wav"))]
        native = os.path.join(os.path.dirname(self.tree), "native")
        if os.path.exists(os.path.join(native, "brakkel-host")):
            out.append(("the native build", NativeRenderer(native),
                        os.path.join(scratch, "render-native.wav")))
        return out


class NativeRenderer:
    """The native tree beside the Windows one, for rendering only."""

    def __init__(self, tree):
        self.tree, self.env = tree, dict(os.environ)

    host, plugin = NativeDriver.host, NativeDriver.plugin


def wav_audio(path):
    """(channels, rate, bits, integer or float, the data chunk's bytes) of a WAV file. The
    header itself may differ: a looped recording's length is unknown while it is written, so
    its header leaves room to grow past 4 GiB, where a render's length is known."""
    with open(path, "rb") as f:
        data = f.read()
    chunks, at = {}, 12
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        chunks.setdefault(data[at:at + 4], data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    fmt = chunks.get(b"fmt ", b"")
    if len(fmt) < 16:
        return None
    tag = int.from_bytes(fmt[0:2], "little")
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = int.from_bytes(fmt[24:26], "little")  # the extensible format's subtype
    return (int.from_bytes(fmt[2:4], "little"), int.from_bytes(fmt[4:8], "little"),
            int.from_bytes(fmt[14:16], "little"), tag, chunks.get(b"data", b""))


def silence_inserted(sent, recorded, frame_bytes):
    """Where the device's stream is the recording with runs of silent frames put in: a list of
    (frame of the recording before which, frames of silence); None when it differs otherwise
    or ends before the recording does. Silence after the end is not counted."""
    inserted, i, j, window = [], 0, 0, 64 * frame_bytes
    while i < len(recorded):
        if sent[j:j + frame_bytes] == recorded[i:i + frame_bytes]:
            i, j = i + frame_bytes, j + frame_bytes
            continue
        # The fewest silent frames after which the recording goes on.
        skip = j
        while sent[skip:skip + frame_bytes] == bytes(frame_bytes):
            skip += frame_bytes
            ahead = recorded[i:i + window]
            if sent[skip:skip + len(ahead)] == ahead:
                break
        else:
            return None
        inserted.append((i // frame_bytes, (skip - j) // frame_bytes))
        j = skip
    return inserted


def main():
    kind = sys.argv[1]
    driver = (NativeDriver(*sys.argv[2:5]) if kind == "native" else WineDriver(*sys.argv[2:4]))
    info = subprocess.run(driver.host("info", driver.plugin()), cwd=driver.tree,
                          capture_output=True, text=True)
    if "(editor" not in info.stdout:
        print("SKIP: the plug-in has no editor")
        return SKIPPED
    scratch = os.path.join(driver.tree, "app-test-scratch", "player-window")
    os.makedirs(scratch, exist_ok=True)
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    env = dict(driver.env)
    conf = os.path.join(scratch, "asound.conf")
    device = os.path.join(scratch, "device.raw")
    with open(conf, "w") as f:
        f.write(driver.device_configuration(device))
    env["ALSA_CONFIG_PATH"] = "/usr/share/alsa/alsa.conf:" + conf

    record, automation = os.path.join(scratch, "record.wav"), os.path.join(scratch, "moves.txt")
    out_path, err_path = os.path.join(scratch, "out.txt"), os.path.join(scratch, "err.txt")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen(driver.host("editor", driver.plugin(), "--knob-mode", "2",
                                            "--play", "test-data/demo-clip.wav", "--loop",
                                            "--record", record, "--automation", automation),
                                cwd=driver.tree, env=env, stdout=out, stderr=err)
        try:
            window = find_window(env, "Brakkel")
            if window:
                drive(driver, env, window, err_path)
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

    told = [l[len("query 0: "):] for l in read_lines(err_path) if l.startswith("query 0: ")]
    written = [l for l in read_lines(automation) if l and l[0].isdigit()]
    changes = [l.split(" ", 1)[1].rsplit(" ", 1)[0] for l in written[STARTING_SETTINGS:]]
    check(len(told) > 0, "the panel told the host of no change")
    check(len(changes) == len(told),
          f"{len(told)} changes told, {len(changes)} in the automation file")
    # A line told is "NAME DISPLAY", an automation line "FRAME NAME VALUE".
    check(all(t.startswith(name + " ") for t, name in zip(told, changes)),
          f"the automation file names other parameters than the host was told of: "
          f"{list(zip(told, changes))[:8]}")
    check(any(l.startswith("end ") for l in read_lines(automation)), "no end line")

    record_audio = wav_audio(record)
    recorded = record_audio[-1] if record_audio else b""
    check(len(recorded) > 0, "nothing recorded")
    for what, renderer, path in driver.renders(scratch):
        run = subprocess.run(renderer.host("process", renderer.plugin(), "test-data/demo-clip.wav",
                                           path, "--automation", automation),
                             cwd=renderer.tree, env=renderer.env, capture_output=True, text=True)
        check(run.returncode == 0, f"process with {what}: {run.stderr}")
        if run.returncode == 0:
            rendered = wav_audio(path)
            check(rendered is not None and rendered[:4] == record_audio[:4],
                  f"process --automation with {what} writes another sample format than the "
                  f"recording: {rendered and rendered[:4]} against {record_audio[:4]}")
            check(rendered is not None and rendered[4] == recorded,
                  f"process --automation with {what} renders other samples than the recording")
    with open(device, "rb") as f:
        sent = f.read()
    frame_bytes = record_audio[0] * record_audio[2] // 8 if record_audio else 1
    padding = silence_inserted(sent, recorded, frame_bytes)
    check(padding is not None and (driver.pads_silence or not padding),
          f"the device got other samples than the recording ({len(sent)} bytes sent, "
          f"{len(recorded)} recorded, silence inserted {padding})")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"PASS: {len(told)} changes, {len(recorded)} bytes recorded, the driver's silence "
          f"(recorded frame, frames) {padding}")
    return 0


def drive(driver, env, window, err_path):
    seen = [0]

    def x(*args):
        return xdotool(env, *args)

    def move(point):
        x("mousemove", "--window", window, str(point[0]), str(point[1]))
        time.sleep(0.1)

    def click():
        x("mousedown", "1")
        time.sleep(0.2)
        x("mouseup", "1")
        time.sleep(0.1)

    def drag(point, ys):
        move(point)
        x("mousedown", "1")
        for y in ys:
            move((point[0], y))
        x("mouseup", "1")

    def wait_query(prefix, what):
        def probe():
            return any(l.startswith(prefix) for l in read_lines(err_path)[seen[0]:])
        wait_for(what, probe)
        seen[0] = len(read_lines(err_path))

    # Input before the first paint may find no controls yet.
    shot = os.path.join(os.path.dirname(err_path), "window.png")

    def painted():
        try:
            rgb = screenshot(env, window, shot)[2]
        except subprocess.CalledProcessError:
            return False
        return len({rgb[i:i + 3] for i in range(0, len(rgb), 3)}) > 4
    wait_for("the first paint", painted)
    move(MODE_III)
    click()
    wait_query("query 0: Mode", "mode III")
    drag(DEPTH_KNOB, (98, 86, 74, 58))
    wait_query("query 44", "the knob drag's end")
    drag(MIX_FADER, (70, 82, 94))
    wait_query("query 44", "the fader drag's end")
    move(DIVIDER_KNOB)
    for _ in range(4):
        x("click", "4")
    wait_query("query 0: Sample Divider", "the wheel's turns")
    move(DEPTH_ENTRY)
    click()
    time.sleep(0.3)
    x("type", "7")
    x("key", "Return")
    wait_query("query 0: Bit Depth 7.0", "the typed depth")
    driver.close(window)


if __name__ == "__main__":
    sys.exit(main())
