"""What the tests that drive brakkel-host's real window share: the Xvfb display of
scripts/wine-run (under Wine) or of scripts/x-display (natively), xdotool, ImageMagick
screenshots as RGB bytes, polling with a time limit, and failures collected rather than
stopping at the first."""
import os
import subprocess
import time

TIMEOUT = 30.0
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def wait_for(what, probe):
    """Polls probe until it answers something true; None (and a failure) after TIMEOUT s."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        answer = probe()
        if answer:
            return answer
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return None


def read_lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def display_environment(source):
    """The environment with DISPLAY set to the Xvfb that scripts/wine-run uses."""
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        subprocess.run([wine_run(source), "--prepare"], check=True)
        state = env.get("BRAKKEL_WINE_STATE", os.path.join(source, "build", "wine"))
        with open(os.path.join(state, "xvfb.display")) as f:
            env["DISPLAY"] = ":" + f.readline().strip()
    return env


def native_display(build, source):
    """The environment with DISPLAY set to the native build tree's private Xvfb."""
    shown = subprocess.run([os.path.join(source, "scripts", "x-display"), "--prepare",
                            os.path.join(build, "x11")], check=True, capture_output=True,
                           text=True).stdout.strip()
    env = dict(os.environ)
    env["DISPLAY"] = shown
    return env


def wine_run(source):
    return os.path.join(source, "scripts", "wine-run")


def xdotool(env, *args):
    run = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
    return run.stdout if run.returncode == 0 else ""


def find_window(env, title):
    """The X window of the editor titled title, once Wine has reduced it to the client area
    (it maps the whole window first and then, taking it for managed, keeps the client area)."""
    found = wait_for(f"the window {title!r}",
                     lambda: xdotool(env, "search", "--name", f"^{title}$"))
    if not found:
        return None
    window = found.split()[0]
    wait_for("an X window of the editor's 198 x 214",
             lambda: "WIDTH=198\nHEIGHT=214\n" in xdotool(env, "getwindowgeometry", "--shell",
                                                          window))
    return window


def screenshot(env, window, path):
    subprocess.run(["import", "-window", window, path], env=env, check=True, capture_output=True)
    return pixels(path)


def pixels(path):
    """(width, height, RGB bytes) of any image file, through ImageMagick's binary PPM."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    # Header: P6, width, height, maximum, each after whitespace, then exactly one whitespace
    # byte before the samples (which may begin with bytes that look like whitespace).
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, ppm[pos + 1:pos + 1 + width * height * 3]


def differing(a, b, masked=()):
    """Pixels (x, y) that differ between two pictures, outside the masked rectangles (left,
    top, right, bottom; right and bottom exclusive)."""
    (w, h, pa), (w2, h2, pb) = a, b
    if (w, h) != (w2, h2):
        return [("size", (w, h), (w2, h2))]
    out = []
    for y in range(h):
        for x in range(w):
            if any(l <= x < r and t <= y < bottom for l, t, r, bottom in masked):
                continue
            i = 3 * (y * w + x)
            if pa[i:i + 3] != pb[i:i + 3]:
                out.append((x, y))
    return out
