#!/usr/bin/env python3
"""Brakkel's panel inside a real LV2 host: Debian's jalv.gtk3 (GTK 3, which embeds X11 panels
through suil), on a private JACK server with the dummy driver (no sound card) and the build
tree's private Xvfb. Only what the host exposes is read: its window on the server, and the
audio it makes.

- A preset chosen in the host (LoFi) shows in the panel, and the panel's X window is the
  headless golden image of that program pixel for pixel.
- Values set on the host's command line (`-c bits=4 -c output=0`) show in the panel exactly
  as brakkel-host's headless editor draws them for the same settings; the output is silent.
- A Ctrl+click on the panel's output fader (reset to 100 %) reaches the plug-in: the audio
  the host makes of a sine is no longer silent, and the panel shows 100 %.

    jalv_panel_test.py BUILD_TREE SOURCE_TREE
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import check, differing, failures, pixels, wait_for, xdotool  # noqa: E402

URI = "urn:corvalent-quillwork:brakkel"
HOST = "jalv.gtk3"
OUTPUT_FADER = (130, 100)


def native_display(build, source):
    shown = subprocess.run([os.path.join(source, "scripts", "x-display"), "--prepare",
                            os.path.join(build, "x11")], check=True, capture_output=True,
                           text=True).stdout.strip()
    return shown


class Jack:
    """A JACK server of our own, the dummy driver at 48 kHz, named after this process."""

    def __init__(self, env):
        self.env = env
        self.server = subprocess.Popen(["jackd", "--no-realtime", "-d", "dummy", "-r", "48000",
                                        "-p", "256"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        wait_for("the JACK server", lambda: self.ports() is not None)

    def ports(self):
        run = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True)
        return run.stdout.split("\n") if run.returncode == 0 else None

    def stop(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()


class Jalv:
    def __init__(self, env, name, *arguments):
        self.env, self.name = env, name
        self.process = subprocess.Popen([HOST, "--jack-name", name, "-x", *arguments, URI],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.panel = wait_for("Brakkel's panel in " + HOST, self.find_panel)

    def find_panel(self):
        """The panel's X window: a child of the host's window, WM_CLASS Plugin%08x."""
        if self.process.poll() is not None:
            return None
        found = xdotool(self.env, "search", "--pid", str(self.process.pid), "--name",
                        "^Brakkel( - .*)?$")
        for top in found.split():
            tree = subprocess.run(["xwininfo", "-children", "-tree", "-id", top], env=self.env,
                                  capture_output=True, text=True).stdout
            for line in tree.splitlines():
                if '"Window": ("Plugin' in line and "198x214" in line:
                    return line.split()[0]
        return None

    def stop(self):
        self.process.terminate()
        try:
            _, err = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
        return err


def shows(env, window, expected, what):
    """Waits until the window's pixels equal the expected picture."""
    shot = os.path.join(tempfile.gettempdir(), "brakkel-jalv-%d.png" % os.getpid())

    def same():
        subprocess.run(["import", "-window", window, shot], env=env, capture_output=True)
        return os.path.exists(shot) and not differing(pixels(shot), expected)

    if wait_for(what, same):
        return True
    print("   differing pixels: %d (screenshot kept as %s)" %
          (len(differing(pixels(shot), expected)), shot))
    return False


def recorded_peak(env, ports, seconds=0.5):
    """The highest absolute sample the host's outputs make for a while."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.wav")
        subprocess.run(["jack_rec", "-f", path, "-d", str(seconds), "-b", "16", *ports], env=env,
                       capture_output=True, timeout=30)
        if not os.path.exists(path):
            check(False, "jack_rec recorded nothing")
            return None
        with wave.open(path) as w:
            frames = w.readframes(w.getnframes())
            width = w.getsampwidth()
        if width != 2:
            check(False, "jack_rec wrote %d-byte samples" % width)
            return None
        samples = array.array("h", frames)
        return max((abs(s) for s in samples), default=0)


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    bundle = os.path.join(build, "brakkel.lv2")
    expected_dir = os.path.join(source, "tests", "conformance", "editor_expected")
    for tool in (HOST, "jackd", "jack_rec", "jack_simple_client", "xdotool", "import"):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/bootstrap.sh installs it)" % tool)
            return 1

    env = dict(os.environ)
    env["DISPLAY"] = native_display(build, source)
    env["JACK_DEFAULT_SERVER"] = "brakkel-jalv-%d" % os.getpid()
    env["JACK_NO_AUDIO_RESERVATION"] = "1"
    lv2_path = tempfile.mkdtemp(prefix="brakkel-lv2-")
    os.symlink(bundle, os.path.join(lv2_path, "brakkel.lv2"))
    env["LV2_PATH"] = lv2_path
    env.pop("GTK_MODULES", None)

    jack = Jack(env)
    sine = None
    try:
        # A preset from the host: the panel is the golden picture of that program.
        host = Jalv(env, "brakkel-preset", "-p", URI + ":program-3")
        if host.panel:
            check(shows(env, host.panel, pixels(os.path.join(expected_dir, "program_2_lofi.png")),
                        "the LoFi preset in the panel"), "the panel shows the host's preset")
        err = host.stop()
        check("error" not in err.lower(), "the host reports no error:\n" + err)

        # Values from the host's command line, then a click in the panel.
        reference = os.path.join(tempfile.gettempdir(), "brakkel-jalv-ref-%d.png" % os.getpid())
        plugin = os.path.join(build, "brakkel.so")

        def editor_picture(*settings):
            subprocess.run([os.path.join(build, "brakkel-host"), "editor", plugin, "--snapshot",
                            reference, *settings], check=True, capture_output=True,
                           env=dict(env, DISPLAY=""))
            return pixels(reference)

        host = Jalv(env, "brakkel", "-c", "bits=4", "-c", "output=0")
        if host.panel:
            check(shows(env, host.panel, editor_picture("--bits", "4", "--output", "0"),
                        "bits=4 and output=0 in the panel"),
                  "the panel shows the values set in the host")
            sine = subprocess.Popen(["jack_simple_client"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            wait_for("the sine's ports", lambda: "jack_simple_client:output1" in (jack.ports() or []))
            for channel, port in (("output1", "left_in"), ("output2", "right_in")):
                subprocess.run(["jack_connect", "jack_simple_client:" + channel, "brakkel:" + port],
                               env=env, capture_output=True)
            outputs = ["brakkel:left_out", "brakkel:right_out"]
            check(recorded_peak(env, outputs) == 0, "silent at output 0 %")
            xdotool(env, "mousemove", "--window", host.panel, *map(str, OUTPUT_FADER))
            xdotool(env, "keydown", "ctrl", "click", "1", "keyup", "ctrl")
            check(shows(env, host.panel, editor_picture("--bits", "4", "--output", "100"),
                        "the output fader reset in the panel"),
                  "the panel shows the output reset to 100 %")
            peak = wait_for("sound once the panel reset the output",
                            lambda: recorded_peak(env, outputs))
            check(peak is not None and peak > 1000, "the click reached the plug-in: peak %s"
                  % peak)
        err = host.stop()
        check("error" not in err.lower(), "the host reports no error:\n" + err)
    finally:
        if sine:
            sine.terminate()
            sine.wait()
        jack.stop()
        shutil.rmtree(lv2_path, ignore_errors=True)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("%s shows Brakkel's panel, the host's values in it, and the panel's click reaches "
          "the plug-in" % HOST)
    return 0


if __name__ == "__main__":
    sys.exit(main())
