#!/usr/bin/python3
"""Draws Brakkel's editor pictures and writes them as 8-bit palette BMP files.

    /usr/bin/python3 resources/make_pictures.py [outdir]

outdir defaults to the folder holding this script. Needs Debian's python3-pil
and the fonts-liberation package. The output is deterministic:
every run on the same system gives the same bytes.

Two rules shape everything below:

* The knob strip and the fader handle are drawn through white: their surround
  is exactly (255, 255, 255) and no artwork pixel ever is. Their anti-aliased
  edges are blended against the flat colour that lies under them on the panel
  (WELL), so the edge pixels match the panel wherever the control sits.
* Each picture gets a palette built on purpose: the exact colours that other
  code or other pictures rely on (white, WELL, the value box blue) are pinned
  and reproduced bit for bit; only the remaining shades are reduced.
"""

import math
import os
import random
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

# --------------------------------------------------------------------------
# Resource numbers and file names (kept in step with resource_ids.h).

PICTURES = {
    1001: "bitmap1001_background.bmp",
    1003: "bitmap1003_fader_handle.bmp",
    1010: "bitmap1010_about.bmp",
    1016: "bitmap1016_mode_button_1.bmp",
    1017: "bitmap1017_mode_button_2.bmp",
    1018: "bitmap1018_mode_button_3.bmp",
    1019: "bitmap1019_mode_button_4.bmp",
    1020: "bitmap1020_knob_strip.bmp",
}

# --------------------------------------------------------------------------
# Editor geometry, frame coordinates. Control rectangles are (left, top,
# right, bottom) with right/bottom exclusive, as the controls use them.

PANEL_W, PANEL_H = 198, 214

BUTTON_W, BUTTON_H = 15, 11
BUTTON_RECTS = [(13 + 17 * i, 33, 28 + 17 * i, 44) for i in range(4)]

KNOB_SIZE = 32
KNOB_FRAMES = 63
KNOB_RECTS = [(29, 90, 61, 122), (29, 160, 61, 192)]

HANDLE_W, HANDLE_H = 14, 27
FADER_RECTS = [(117, 45, 143, 192), (157, 45, 183, 192)]  # output, mix
FADER_TRAVEL = 192 - HANDLE_H - 45

# Text entries paint a filled, framed box covering columns left..right and
# rows top..bottom inclusive; the panel's value boxes lie exactly under them.
ENTRY_RECTS = {
    "depth": (25, 71, 64, 82),
    "divider": (25, 141, 64, 152),
    "mix": (146, 31, 181, 42),
    "output": (106, 31, 141, 42),
}

ABOUT_HOT_RECT = (100, 7, 195, 27)  # the title; a click here opens the about screen
ABOUT_TEXT_TOP = 172                # the version line's 15-pixel band
ABOUT_TEXT_H = 15

# --------------------------------------------------------------------------
# Colours.

WHITE = (255, 255, 255)
OFF_WHITE = (255, 255, 254)
BOX_BLUE = (0, 15, 67)             # value box fill and border
WELL = (27, 30, 37)                # flat recess under knobs, buttons and fader handles
SLOT = (7, 8, 11)
SLOT_LIP = (48, 53, 63)
FACE_TOP = (70, 76, 89)
FACE_BOTTOM = (46, 51, 61)
BEVEL_DARK = (17, 19, 24)
BEVEL_LIGHT = (104, 112, 127)
CAPTION = (208, 214, 224)
CAPTION_SHADOW = (34, 38, 46)
TICK = (150, 157, 170)
AMBER = (255, 164, 36)
AMBER_HOT = (255, 222, 140)
AMBER_DIM = (74, 54, 32)

FONT_DIR = "/usr/share/fonts/truetype"
SANS_BOLD = FONT_DIR + "/liberation/LiberationSans-Bold.ttf"
SANS = FONT_DIR + "/liberation/LiberationSans-Regular.ttf"
SERIF_BOLD = FONT_DIR + "/liberation/LiberationSerif-Bold.ttf"

SS = 8  # supersampling factor for anti-aliased artwork


def font(path, size):
    # The basic layout engine keeps glyph placement independent of whether
    # libraqm happens to be installed.
    return ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# --------------------------------------------------------------------------
# Palette building and BMP output.

def _nearest(colour, palette, first):
    r, g, b = colour
    best, best_d = first, None
    for i in range(first, len(palette)):
        pr, pg, pb = palette[i]
        d = (pr - r) * (pr - r) * 3 + (pg - g) * (pg - g) * 4 + (pb - b) * (pb - b) * 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def to_indexed(rgb, opaque=None, pinned=()):
    """Turns an RGB picture into (palette, indices).

    With an `opaque` mask (mode "L", 0 = see-through), index 0 is exact white
    and is used by the see-through pixels only; artwork that came out white is
    moved to OFF_WHITE. Pinned colours are kept exactly. If more than 256
    colours remain, the rest are reduced by median cut and mapped to the
    nearest entry, never to the see-through white.
    """
    pixels = list(rgb.getdata())
    clear = [False] * len(pixels)
    if opaque is not None:
        for i, m in enumerate(opaque.getdata()):
            if m == 0:
                clear[i] = True
            elif pixels[i] == WHITE:
                pixels[i] = OFF_WHITE

    palette = []
    if opaque is not None:
        palette.append(WHITE)
    for c in pinned:
        if c not in palette:
            palette.append(c)
    first = 1 if opaque is not None else 0

    art = [p for p, c in zip(pixels, clear) if not c]
    used = sorted(set(art))
    rest = [c for c in used if c not in palette]
    room = 256 - len(palette)
    if len(rest) <= room:
        palette.extend(rest)
    else:
        sample = Image.new("RGB", (len(art), 1))
        sample.putdata(art)
        reduced = sample.quantize(room, method=Image.Quantize.MEDIANCUT,
                                  dither=Image.Dither.NONE)
        flat = reduced.getpalette()[:3 * room]
        for i in range(0, len(flat), 3):
            c = tuple(flat[i:i + 3])
            if opaque is not None and c == WHITE:
                c = OFF_WHITE
            if c not in palette:
                palette.append(c)

    exact = {}
    for i in range(first, len(palette)):
        exact.setdefault(palette[i], i)
    lookup = {c: exact[c] if c in exact else _nearest(c, palette, first) for c in used}
    indices = bytes(0 if c else lookup[p] for p, c in zip(pixels, clear))
    while len(palette) < 256:
        palette.append((0, 0, 0))
    return palette, indices


def write_bmp8(path, size, palette, indices):
    """Uncompressed bottom-up 8-bit BMP with a full 256-entry colour table."""
    w, h = size
    stride = (w + 3) & ~3
    pad = b"\0" * (stride - w)
    body = b"".join(indices[y * w:(y + 1) * w] + pad for y in range(h - 1, -1, -1))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(body), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + body)


def save(outdir, number, rgb, opaque=None, pinned=()):
    palette, indices = to_indexed(rgb, opaque, pinned)
    write_bmp8(os.path.join(outdir, PICTURES[number]), rgb.size, palette, indices)


# --------------------------------------------------------------------------
# Supersampled artwork over a known flat underlay.

class Art:
    """Draws at SS times the size over a flat base colour and keeps a coverage
    mask, so that the reduced picture's edge pixels are blended against the
    base and the pixels nothing touched can be made see-through."""

    def __init__(self, w, h, base):
        self.w, self.h = w, h
        self.colour = Image.new("RGB", (w * SS, h * SS), base)
        self.cover = Image.new("L", (w * SS, h * SS), 0)

    def mask(self):
        m = Image.new("L", self.colour.size, 0)
        return m, ImageDraw.Draw(m)

    def paint(self, shape, fill, alpha=1.0, clip=None):
        if clip is not None:
            shape = ImageChops.multiply(shape, clip)
        if alpha != 1.0:
            shape = shape.point(lambda v: int(v * alpha + 0.5))
        if isinstance(fill, tuple):
            fill = Image.new("RGB", self.colour.size, fill)
        self.colour.paste(fill, (0, 0), shape)
        self.cover = ImageChops.lighter(self.cover, shape.point(lambda v: 255 if v else 0))

    def result(self):
        small = (self.w, self.h)
        return self.colour.resize(small, Image.BOX), self.cover.resize(small, Image.BOX)


def s(v):
    return v * SS


def sw(v):
    """A line width in supersampled pixels."""
    return max(1, int(round(v * SS)))


def area(l, t, r, b):
    """Supersampled box covering [l, r) x [t, b) in picture pixels (PIL's
    rectangles include their right and bottom coordinates)."""
    return [s(l), s(t), s(r) - 1, s(b) - 1]


def circle_box(cx, cy, r):
    return [s(cx - r), s(cy - r), s(cx + r), s(cy + r)]


def linear_gradient(size, top, bottom):
    w, h = size
    g = Image.new("RGB", size)
    d = ImageDraw.Draw(g)
    for i in range(h):
        d.line([(0, i), (w, i)], fill=mix(top, bottom, i / max(1, h - 1)))
    return g


def diagonal_gradient(size, a, b):
    w, h = size
    g = Image.new("RGB", size)
    px = g.load()
    span = w + h - 2
    cache = {}
    for y in range(h):
        for x in range(w):
            k = x + y
            if k not in cache:
                cache[k] = mix(a, b, k / span)
            px[x, y] = cache[k]
    return g


# --------------------------------------------------------------------------
# Knob strip (1020).

KNOB_CENTRE = KNOB_SIZE / 2.0
ARC_START = 225.0   # degrees, counter-clockwise from 3 o'clock: lower left
ARC_SWEEP = 270.0   # turned clockwise to the lower right
ARC_R_OUT, ARC_R_IN = 14.4, 12.1
CAP_R = 9.8
ART_LIMIT_R = 14.8  # nothing of the strip reaches further out than this


def knob_frame(k, cap_face):
    value = k / (KNOB_FRAMES - 1)
    angle = ARC_START - ARC_SWEEP * value
    c = KNOB_CENTRE
    art = Art(KNOB_SIZE, KNOB_SIZE, WELL)

    clip, d = art.mask()
    d.ellipse(circle_box(c, c, ART_LIMIT_R), fill=255)

    # Arc track, then its lit part from the minimum to the pointer.
    pil_start = -ARC_START % 360  # PIL measures clockwise on screen
    def band(sweep):
        m, d = art.mask()
        if sweep <= 0:
            return m
        d.pieslice(circle_box(c, c, ARC_R_OUT), pil_start, pil_start + sweep, fill=255)
        d.ellipse(circle_box(c, c, ARC_R_IN), fill=0)
        mid = (ARC_R_OUT + ARC_R_IN) / 2
        half = (ARC_R_OUT - ARC_R_IN) / 2
        for a in (ARC_START, ARC_START - sweep):
            x = c + mid * math.cos(math.radians(a))
            y = c - mid * math.sin(math.radians(a))
            d.ellipse(circle_box(x, y, half), fill=255)
        return m

    art.paint(band(ARC_SWEEP), AMBER_DIM, clip=clip)
    lit_sweep = ARC_SWEEP * value
    if k > 0:
        lit = band(lit_sweep)
        glow = lit.filter(ImageFilter.GaussianBlur(s(0.9)))
        art.paint(glow, AMBER, alpha=0.45, clip=clip)
        art.paint(lit, AMBER, clip=clip)
        core, d = art.mask()
        mid = (ARC_R_OUT + ARC_R_IN) / 2
        d.arc(circle_box(c, c, mid), pil_start, pil_start + lit_sweep, fill=255, width=sw(0.7))
        art.paint(core, AMBER_HOT, alpha=0.55, clip=clip)

    # Cap: soft shadow, dark rim, lit-from-above face.
    shadow, d = art.mask()
    d.ellipse(circle_box(c + 0.4, c + 1.1, CAP_R + 0.6), fill=255)
    shadow = shadow.filter(ImageFilter.GaussianBlur(s(0.8)))
    art.paint(shadow, (0, 0, 0), alpha=0.6, clip=clip)
    rim, d = art.mask()
    d.ellipse(circle_box(c, c, CAP_R), fill=255)
    art.paint(rim, (12, 13, 17))
    face, d = art.mask()
    d.ellipse(circle_box(c, c, CAP_R - 0.9), fill=255)
    art.paint(face, cap_face)
    top, d = art.mask()
    d.ellipse(circle_box(c, c - 0.9, CAP_R - 2.2), fill=255)
    d.ellipse(circle_box(c, c + 0.7, CAP_R - 2.2), fill=0)
    art.paint(top.filter(ImageFilter.GaussianBlur(s(0.4))), (170, 178, 192), alpha=0.35)

    # Pointer: a light line from near the middle towards the rim.
    ca, sa = math.cos(math.radians(angle)), -math.sin(math.radians(angle))
    px, py = -sa, ca
    r0, r1, hw = 2.6, CAP_R - 1.8, 0.85
    pts = [(c + ca * r0 + px * hw, c + sa * r0 + py * hw), (c + ca * r1 + px * hw, c + sa * r1 + py * hw),
           (c + ca * r1 - px * hw, c + sa * r1 - py * hw), (c + ca * r0 - px * hw, c + sa * r0 - py * hw)]
    ptr, d = art.mask()
    d.polygon([(s(x), s(y)) for x, y in pts], fill=255)
    d.ellipse(circle_box(c + ca * r1, c + sa * r1, hw), fill=255)
    d.ellipse(circle_box(c + ca * r0, c + sa * r0, hw), fill=255)
    art.paint(ptr, (238, 240, 244))
    return art.result()


def make_knob_strip(outdir):
    cap_face = diagonal_gradient((s(KNOB_SIZE), s(KNOB_SIZE)), (104, 111, 125), (38, 42, 51))
    strip = Image.new("RGB", (KNOB_SIZE, KNOB_SIZE * KNOB_FRAMES), WHITE)
    opaque = Image.new("L", strip.size, 0)
    for k in range(KNOB_FRAMES):
        rgb, cover = knob_frame(k, cap_face)
        strip.paste(rgb, (0, k * KNOB_SIZE))
        opaque.paste(cover, (0, k * KNOB_SIZE))
    save(outdir, 1020, strip, opaque, pinned=(WELL,))


# --------------------------------------------------------------------------
# Fader handle (1003).

def make_fader_handle(outdir):
    # One column of white each side and one row above and below; the centre
    # row lines up with the scale ticks beside the lane.
    art = Art(HANDLE_W, HANDLE_H, WELL)
    l, t, r, b = 1, 1, HANDLE_W - 1, HANDLE_H - 1
    body, d = art.mask()
    d.rounded_rectangle(area(l, t, r, b), radius=s(2.2), fill=255)
    art.paint(body, (12, 13, 17))
    inner, d = art.mask()
    d.rounded_rectangle(area(l + 1, t + 1, r - 1, b - 1), radius=s(1.4), fill=255)
    art.paint(inner, linear_gradient(art.colour.size, (204, 209, 218), (112, 118, 130)))

    def row(y, colour, x0=l + 2, x1=r - 2, alpha=1.0):
        m, d = art.mask()
        d.rectangle(area(x0, y, x1, y + 1), fill=255)
        art.paint(m, colour, alpha=alpha)

    mid = HANDLE_H // 2
    for y in (4, 7, mid + 5, mid + 8):   # grip ridges: groove with a light lower edge
        row(y, (58, 62, 72))
        row(y + 1, (228, 231, 236), alpha=0.8)
    row(mid - 1, (44, 40, 36), x0=l + 1, x1=r - 1)
    row(mid, AMBER, x0=l, x1=r)
    row(mid + 1, (44, 40, 36), x0=l + 1, x1=r - 1)
    rgb, cover = art.result()
    save(outdir, 1003, rgb, cover, pinned=(WELL,))


# --------------------------------------------------------------------------
# Mode buttons (1016 to 1019).

def button_face(numeral, lit):
    art = Art(BUTTON_W, BUTTON_H, WELL)
    body, d = art.mask()
    d.rounded_rectangle(area(0, 0, BUTTON_W, BUTTON_H), radius=s(2.2), fill=255)
    art.paint(body, (10, 11, 14))
    inner, d = art.mask()
    d.rounded_rectangle(area(1, 1, BUTTON_W - 1, BUTTON_H - 1), radius=s(1.4), fill=255)
    if lit:
        art.paint(inner, linear_gradient(art.colour.size, (255, 208, 110), (236, 128, 18)))
        ink, shine = (70, 34, 4), (255, 236, 190)
    else:
        art.paint(inner, linear_gradient(art.colour.size, (92, 99, 112), (54, 59, 69)))
        ink, shine = (176, 182, 194), (128, 134, 148)
    hl, d = art.mask()
    d.rectangle(area(2, 1, BUTTON_W - 2, 1.8), fill=255)
    art.paint(hl, shine, alpha=0.7)
    rgb, _ = art.result()

    # The numeral goes on at full resolution so the font's hinting keeps it crisp.
    f = font(SERIF_BOLD, 9)
    d = ImageDraw.Draw(rgb)
    d.text((BUTTON_W / 2, BUTTON_H / 2 + 0.5), numeral, font=f, fill=ink, anchor="mm")
    return rgb


def make_mode_buttons(outdir):
    for i, numeral in enumerate(("I", "II", "III", "IV")):
        pic = Image.new("RGB", (BUTTON_W, 2 * BUTTON_H))
        pic.paste(button_face(numeral, False), (0, 0))
        pic.paste(button_face(numeral, True), (0, BUTTON_H))
        save(outdir, 1016 + i, pic, pinned=(WELL,))


# --------------------------------------------------------------------------
# Panel (1001).

def brushed_face(w, h, rng):
    face = Image.new("RGB", (w, h))
    px = face.load()
    for y in range(h):
        base = mix(FACE_TOP, FACE_BOTTOM, y / (h - 1))
        streak = rng.uniform(-1.5, 1.5)
        run = 0.0
        for x in range(w):
            run = run * 0.8 + rng.uniform(-1.6, 1.6) * 0.2
            n = streak + run * 3
            px[x, y] = tuple(max(0, min(255, int(round(v + n)))) for v in base)
    return face


def bevel_box(d, l, t, r, b, fill, sunken=True):
    """Fills columns l..r and rows t..b and frames them one pixel outside."""
    dark, light = (BEVEL_DARK, BEVEL_LIGHT) if sunken else (BEVEL_LIGHT, BEVEL_DARK)
    d.line([(l - 1, b + 1), (l - 1, t - 1), (r + 1, t - 1)], fill=dark)
    d.line([(r + 1, t), (r + 1, b + 1), (l, b + 1)], fill=light)
    d.rectangle([l, t, r, b], fill=fill)


def caption(img, text, cx, baseline, size=10):
    f = font(SANS_BOLD, size)
    d = ImageDraw.Draw(img)
    d.text((cx + 1, baseline + 1), text, font=f, fill=CAPTION_SHADOW, anchor="ms")
    d.text((cx, baseline), text, font=f, fill=CAPTION, anchor="ms")


def pixel_title(text, size, scale):
    """Renders text without smoothing and enlarges it block by block: the
    title is itself bit-reduced."""
    f = font(SANS_BOLD, size)
    l, t, r, b = f.getbbox(text)
    m = Image.new("1", (r - l + 2, b - t + 2), 0)
    ImageDraw.Draw(m).text((1 - l, 1 - t), text, font=f, fill=1)
    return m.resize((m.width * scale, m.height * scale), Image.NEAREST)


def staircase_icon(d, x, y, w, h, colour, hold=3, levels=3):
    """One period of a sine, held every `hold` pixels and quantised: the
    product's mark, in one-pixel lines."""
    prev = None
    for x0 in range(0, w, hold):
        q = round(math.sin(2 * math.pi * (x0 + hold / 2) / w) * levels) / levels
        yy = y + int(round((h - 1) / 2 * (1 - q)))
        if prev is not None and prev != yy:
            d.line([(x + x0, prev), (x + x0, yy)], fill=colour)
        d.line([(x + x0, yy), (x + min(w, x0 + hold), yy)], fill=colour)
        prev = yy


def paste_title(img, mask, x, y, top, bottom):
    sh = Image.new("RGB", mask.size, (10, 10, 12))
    img.paste(sh, (x + 1, y + 1), mask.convert("L"))
    img.paste(linear_gradient(mask.size, top, bottom), (x, y), mask.convert("L"))


def knob_well(img, cx, cy):
    """Flat recess under a knob, rim, and scale ticks around the arc."""
    art_w = 52
    ox, oy = cx - art_w / 2, cy - art_w / 2
    local = img.crop((int(ox), int(oy), int(ox) + art_w, int(oy) + art_w))
    big = local.resize((s(art_w), s(art_w)), Image.NEAREST)
    c = art_w / 2
    d = ImageDraw.Draw(big)
    for i in range(11):
        a = math.radians(ARC_START - ARC_SWEEP * i / 10)
        r0, r1 = (18.6, 21.2) if i % 5 == 0 else (18.6, 20.4)
        w = 1.2 if i % 5 == 0 else 0.9
        d.line([(s(c + r0 * math.cos(a)), s(c - r0 * math.sin(a))),
                (s(c + r1 * math.cos(a)), s(c - r1 * math.sin(a)))], fill=TICK, width=sw(w))
    d.ellipse(circle_box(c, c, 17.6), fill=BEVEL_LIGHT)
    d.pieslice(circle_box(c, c, 17.6), 135, 315, fill=BEVEL_DARK)
    d.ellipse(circle_box(c, c, 16.6), fill=WELL)
    local = big.resize((art_w, art_w), Image.BOX)
    # The strip's edge pixels are blended against WELL, so the whole area the
    # strip can touch must be WELL exactly, not a resampled approximation.
    fix = ImageDraw.Draw(local)
    for y in range(art_w):
        for x in range(art_w):
            dx = max(abs(x - c), abs(x + 1 - c))
            dy = max(abs(y - c), abs(y + 1 - c))
            if dx * dx + dy * dy <= 16.4 * 16.4:
                fix.point((x, y), fill=WELL)
    img.paste(local, (int(ox), int(oy)))


def fader_lane(img, rect):
    l, t, r, b = rect
    d = ImageDraw.Draw(img)
    hx0, hx1 = l, l + HANDLE_W - 1          # columns the handle covers
    cx = l + HANDLE_W / 2                   # the handle's centre line
    # Recess that the handle slides in: flat WELL under every handle position.
    bevel_box(d, hx0 - 2, t, hx1 + 2, b - 1, WELL)
    # Slot, with a faint lower lip.
    y0, y1 = t + 7, b - 8
    d.rectangle([cx - 2, y0, cx + 1, y1], fill=SLOT)
    d.line([(cx - 2, y1 + 1), (cx + 1, y1 + 1)], fill=SLOT_LIP)
    # Scale to the right, on the rows where the handle's centre line rests.
    for i in range(11):
        y = t + HANDLE_H // 2 + round(FADER_TRAVEL * i / 10)
        major = i % 5 == 0
        d.line([(hx1 + 5, y), (hx1 + (11 if major else 8), y)], fill=TICK if major else (112, 119, 132))


def make_background(outdir):
    rng = random.Random(1001)
    img = brushed_face(PANEL_W, PANEL_H, rng)
    d = ImageDraw.Draw(img)

    # Outer edge and corner screws.
    d.rectangle([0, 0, PANEL_W - 1, PANEL_H - 1], outline=BEVEL_DARK)
    d.line([(1, PANEL_H - 2), (1, 1), (PANEL_W - 2, 1)], fill=BEVEL_LIGHT)
    for x, y in ((5, 5), (PANEL_W - 6, 5), (PANEL_W - 6, PANEL_H - 6), (5, PANEL_H - 6)):
        screw = Image.new("RGB", (s(7), s(7)))
        screw.paste(img.crop((x - 3, y - 3, x + 4, y + 4)).resize((s(7), s(7)), Image.NEAREST))
        sd = ImageDraw.Draw(screw)
        sd.ellipse(circle_box(3.5, 3.5, 2.6), fill=(20, 22, 27))
        sd.ellipse(circle_box(3.5, 3.5, 2.0), fill=(118, 124, 136))
        sd.line([(s(2.0), s(5.0)), (s(5.0), s(2.0))], fill=(32, 35, 42), width=sw(0.8))
        img.paste(screw.resize((7, 7), Image.BOX), (x - 3, y - 3))

    # Title in the about screen's hot area, with a staircase mark before it.
    hl, ht, hr, hb = ABOUT_HOT_RECT
    title = pixel_title("Brakkel", 9, 2)
    icon_w, icon_h, gap = 18, 13, 3
    ix = hl + (hr - hl - (icon_w + gap + title.width)) // 2
    tx = ix + icon_w + gap
    ty = ht + (hb - ht - title.height) // 2 + 1
    iy = ty + (title.height - icon_h) // 2
    paste_title(img, title, tx, ty, AMBER_HOT, AMBER)
    d = ImageDraw.Draw(img)
    staircase_icon(d, ix + 1, iy + 1, icon_w, icon_h, (10, 10, 12))
    staircase_icon(d, ix, iy, icon_w, icon_h, AMBER)

    # Mode buttons: caption above, the recess they sit in.
    caption(img, "Mode", (BUTTON_RECTS[0][0] + BUTTON_RECTS[-1][2]) / 2, 29)
    # One recess holds the row; each button keeps a ring of flat WELL, which
    # its rounded corners were blended against.
    bevel_box(d, BUTTON_RECTS[0][0] - 1, BUTTON_RECTS[0][1] - 1,
              BUTTON_RECTS[-1][2], BUTTON_RECTS[-1][3], WELL)

    # Knobs: caption, value box, well.
    for (l, t, r, b), key, name in zip(KNOB_RECTS, ("depth", "divider"), ("Bit Depth", "Sample Divider")):
        el, et, er, eb = ENTRY_RECTS[key]
        caption(img, name, (el + er + 1) / 2, et - 4)
        knob_well(img, (l + r) / 2, (t + b) / 2)
    # Faders: value box on top, lane, caption below.
    for rect, key, name in zip(FADER_RECTS, ("output", "mix"), ("Output", "Mix")):
        fader_lane(img, rect)
        el, et, er, eb = ENTRY_RECTS[key]
        caption(img, name, (el + er + 1) / 2, rect[3] + 13)

    d = ImageDraw.Draw(img)
    for el, et, er, eb in ENTRY_RECTS.values():
        bevel_box(d, el, et, er, eb, BOX_BLUE)

    save(outdir, 1001, img, pinned=(WELL, BOX_BLUE, SLOT, SLOT_LIP))


# --------------------------------------------------------------------------
# About screen (1010).

def staircase_wave(img, box):
    """A sine held and quantised, over the smooth original: what the effect does."""
    l, t, r, b = box
    w, h = r - l, b - t
    big = img.crop(box).resize((s(w), s(h)), Image.NEAREST)
    d = ImageDraw.Draw(big)
    mid = h / 2
    amp = h * 0.40
    pts = [(s(x / 4), s(mid - amp * math.sin(2 * math.pi * (x / 4) / w * 1.5))) for x in range(4 * w + 1)]
    d.line(pts, fill=(70, 96, 150), width=sw(1))
    hold = 9
    levels = 3
    prev = None
    for x0 in range(0, w, hold):
        v = math.sin(2 * math.pi * x0 / w * 1.5)
        q = math.floor(v * levels + 0.5) / levels
        y = mid - amp * q
        if prev is not None:
            d.line([(s(x0), s(prev)), (s(x0), s(y))], fill=AMBER, width=sw(1.3))
        d.line([(s(x0), s(y)), (s(min(w, x0 + hold)), s(y))], fill=AMBER, width=sw(1.3))
        prev = y
    img.paste(big.resize((w, h), Image.BOX), (l, t))


def make_about(outdir):
    img = linear_gradient((PANEL_W, PANEL_H), (22, 27, 44), (6, 8, 14))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, PANEL_W - 1, PANEL_H - 1], outline=(60, 66, 84))

    title = pixel_title("Brakkel", 14, 3)
    paste_title(img, title, (PANEL_W - title.width) // 2, 12, AMBER_HOT, AMBER)

    f = font(SANS, 10)
    fb = font(SANS_BOLD, 10)
    d.text((PANEL_W / 2, 70), "stereo bit depth & sample rate reducer", font=f,
           fill=(196, 204, 222), anchor="ms")

    wave_box = (18, 78, PANEL_W - 18, 116)
    d.rectangle([wave_box[0] - 2, wave_box[1] - 2, wave_box[2] + 1, wave_box[3] + 1],
                fill=(8, 11, 20), outline=(48, 56, 80))
    staircase_wave(img, wave_box)

    d = ImageDraw.Draw(img)
    text = (196, 204, 222)
    d.text((PANEL_W / 2, 133), "I hold  \u00b7  II ramp", font=f, fill=text, anchor="ms")
    d.text((PANEL_W / 2, 146), "III delta hold  \u00b7  IV delta ramp", font=f, fill=text, anchor="ms")
    d.text((PANEL_W / 2, 161), "made by the Brakkel team", font=fb, fill=(150, 160, 184), anchor="ms")

    # The version line is written into rows ABOUT_TEXT_TOP .. +15 at run time;
    # that band stays empty, marked only by a hairline above and below.
    rule = (120, 88, 40)
    d.line([(24, ABOUT_TEXT_TOP - 3), (PANEL_W - 25, ABOUT_TEXT_TOP - 3)], fill=rule)
    d.line([(24, ABOUT_TEXT_TOP + ABOUT_TEXT_H + 2), (PANEL_W - 25, ABOUT_TEXT_TOP + ABOUT_TEXT_H + 2)], fill=rule)

    d.text((PANEL_W / 2, 205), "click to close", font=font(SANS, 9), fill=(110, 118, 138), anchor="ms")
    save(outdir, 1010, img)


def main(argv):
    outdir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(outdir, exist_ok=True)
    make_background(outdir)
    make_fader_handle(outdir)
    make_about(outdir)
    make_mode_buttons(outdir)
    make_knob_strip(outdir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
