#!/usr/bin/python3
"""Checks the editor pictures: file format, the geometry the controls rely on,
exact see-through and pinned colours, and that the committed files are what
make_pictures.py makes.

    /usr/bin/python3 resources/test_pictures.py
"""

import os
import struct
import sys
import tempfile
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no __pycache__ beside the pictures
sys.path.insert(0, HERE)
import make_pictures as mp  # noqa: E402

SIZES = {
    1001: (198, 214),
    1003: (14, 27),
    1010: (198, 214),
    1016: (15, 22),
    1017: (15, 22),
    1018: (15, 22),
    1019: (15, 22),
    1020: (32, 2016),
}


def generate():
    tmp = tempfile.TemporaryDirectory()
    mp.main(["make_pictures.py", tmp.name])
    return tmp


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = generate()
        cls.dir = cls.tmp.name

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, number):
        return os.path.join(self.dir, mp.PICTURES[number])

    def rgb(self, number):
        return Image.open(self.path(number)).convert("RGB")

    def test_files_are_8_bit_palette_bmps_of_the_listed_sizes(self):
        for number, (w, h) in SIZES.items():
            with self.subTest(number=number):
                data = open(self.path(number), "rb").read()
                self.assertEqual(data[:2], b"BM")
                (size, _, _, offset) = struct.unpack_from("<IHHI", data, 2)
                self.assertEqual(size, len(data))
                (hsize, bw, bh, planes, bits, compression, _, _, _, used, _) = \
                    struct.unpack_from("<IiiHHIIiiII", data, 14)
                self.assertEqual((hsize, bw, bh, planes, bits, compression), (40, w, h, 1, 8, 0))
                self.assertEqual(used, 256)
                self.assertEqual(offset, 14 + 40 + 256 * 4)
                self.assertEqual(len(data), offset + ((w + 3) & ~3) * h)

    def test_output_is_deterministic_and_matches_the_committed_files(self):
        again = generate()
        try:
            for number, name in mp.PICTURES.items():
                with self.subTest(number=number):
                    mine = open(self.path(number), "rb").read()
                    self.assertEqual(mine, open(os.path.join(again.name, name), "rb").read())
                    committed = os.path.join(HERE, name)
                    self.assertTrue(os.path.exists(committed), "run make_pictures.py")
                    self.assertEqual(mine, open(committed, "rb").read(),
                                     "committed picture is stale: run make_pictures.py")
        finally:
            again.cleanup()

    def test_value_boxes_lie_exactly_under_the_text_entries(self):
        bg = self.rgb(1001).load()
        for key, (l, t, r, b) in mp.ENTRY_RECTS.items():
            with self.subTest(entry=key):
                for y in range(t, b + 1):
                    for x in range(l, r + 1):
                        self.assertEqual(bg[x, y], mp.BOX_BLUE, (x, y))
                # and the box ends there: the pixels just outside are not box blue
                for x, y in ((l - 1, t), (r + 1, b), (l, t - 1), (r, b + 1)):
                    self.assertNotEqual(bg[x, y], mp.BOX_BLUE, (x, y))

    def test_knob_strip_draws_only_over_the_flat_well_of_both_knobs(self):
        # The strip's edge pixels were blended against WELL; anywhere else they
        # would show a fringe.
        strip = self.rgb(1020).load()
        bg = self.rgb(1001).load()
        for l, t, _, _ in mp.KNOB_RECTS:
            for k in range(mp.KNOB_FRAMES):
                for y in range(32):
                    for x in range(32):
                        if strip[x, 32 * k + y] != mp.WHITE:
                            self.assertEqual(bg[l + x, t + y], mp.WELL, (k, x, y))

    def test_knob_frames_run_from_lower_left_unlit_to_lower_right_lit(self):
        strip = self.rgb(1020).load()

        def frame(k):
            pointer, lit = [], 0
            for y in range(32):
                for x in range(32):
                    r, g, b = strip[x, 32 * k + y]
                    if (r, g, b) != mp.WHITE and min(r, g, b) > 200:
                        pointer.append((x - 16 + 0.5, y - 16 + 0.5))
                    elif r > 200 and 100 < g < 210 and b < 90:
                        lit += 1
            cx = sum(p[0] for p in pointer) / len(pointer)
            cy = sum(p[1] for p in pointer) / len(pointer)
            return cx, cy, lit

        for k in range(mp.KNOB_FRAMES):
            for x, y in ((0, 0), (31, 0), (0, 31), (31, 31)):
                self.assertEqual(strip[x, 32 * k + y], mp.WHITE, (k, x, y))
        cx, cy, lit = frame(0)
        self.assertTrue(cx < -1 and cy > 1, (cx, cy))
        self.assertEqual(lit, 0)
        cx, cy, _ = frame(31)
        self.assertTrue(abs(cx) < 1 and cy < -1, (cx, cy))
        cx, cy, _ = frame(62)
        self.assertTrue(cx > 1 and cy > 1, (cx, cy))
        counts = [frame(k)[2] for k in range(mp.KNOB_FRAMES)]
        self.assertTrue(all(a <= b for a, b in zip(counts, counts[1:])), counts)
        self.assertGreater(counts[-1], counts[1])

    def test_fader_handle_has_a_white_surround_and_slides_over_the_lane_only(self):
        handle = self.rgb(1003).load()
        w, h = mp.HANDLE_W, mp.HANDLE_H
        border = [(x, 0) for x in range(w)] + [(x, h - 1) for x in range(w)] + \
                 [(0, y) for y in range(h)] + [(w - 1, y) for y in range(h)]
        for p in border:
            self.assertEqual(handle[p], mp.WHITE, p)
        self.assertNotEqual(handle[w // 2, h // 2], mp.WHITE)
        bg = self.rgb(1001).load()
        lane = {mp.WELL, mp.SLOT, mp.SLOT_LIP}
        for l, t, _, b in mp.FADER_RECTS:
            for top in range(t, t + mp.FADER_TRAVEL + 1):
                for y in range(h):
                    for x in range(w):
                        if handle[x, y] != mp.WHITE:
                            self.assertIn(bg[l + x, top + y], lane, (l, top, x, y))

    def test_mode_buttons_hold_unlit_above_lit_and_sit_in_flat_wells(self):
        bg = self.rgb(1001).load()
        for i, (l, t, r, b) in enumerate(mp.BUTTON_RECTS):
            with self.subTest(button=i + 1):
                pic = self.rgb(1016 + i)
                upper = pic.crop((0, 0, 15, 11)).getdata()
                lower = pic.crop((0, 11, 15, 22)).getdata()

                def warmth(px):
                    return sum(p[0] - p[2] for p in px) / len(px)

                self.assertGreater(warmth(lower), warmth(upper) + 40)
                ring = [(x, t - 1) for x in range(l - 1, r + 1)] + [(x, b) for x in range(l - 1, r + 1)] + \
                       [(l - 1, y) for y in range(t, b)] + [(r, y) for y in range(t, b)]
                for p in ring:
                    self.assertEqual(bg[p], mp.WELL, p)

    def test_about_screen_keeps_the_version_band_empty(self):
        about = self.rgb(1010).load()
        for y in range(mp.ABOUT_TEXT_TOP - 2, mp.ABOUT_TEXT_TOP + mp.ABOUT_TEXT_H + 2):
            row = [about[x, y] for x in range(1, 197)]
            spread = max(max(c[i] for c in row) - min(c[i] for c in row) for i in range(3))
            self.assertLessEqual(spread, 3, y)


class Palette(unittest.TestCase):
    def test_reduction_keeps_pinned_and_see_through_colours_exact(self):
        # 20 x 20 distinct colours force a reduction; the top left pixel is
        # see-through, one is pure white artwork, one is a near-white that the
        # reduction would like to merge into white, one is the pinned colour.
        img = Image.new("RGB", (20, 20))
        img.putdata([(x * 12, y * 12, (x * y) % 256) for y in range(20) for x in range(20)])
        img.putpixel((1, 0), mp.WHITE)
        img.putpixel((2, 0), (254, 255, 255))
        img.putpixel((3, 0), mp.WELL)
        opaque = Image.new("L", img.size, 255)
        opaque.putpixel((0, 0), 0)
        palette, indices = mp.to_indexed(img, opaque, pinned=(mp.WELL,))
        self.assertEqual(len(palette), 256)
        self.assertEqual(palette[0], mp.WHITE)
        self.assertEqual(indices[0], 0)
        self.assertNotIn(0, indices[1:])
        self.assertNotIn(mp.WHITE, palette[1:])
        self.assertEqual(palette[indices[3]], mp.WELL)

    def test_few_colours_are_kept_exactly(self):
        img = Image.new("RGB", (3, 1))
        img.putdata([mp.WHITE, mp.BOX_BLUE, (1, 2, 3)])
        palette, indices = mp.to_indexed(img)
        self.assertEqual([palette[i] for i in indices], [mp.WHITE, mp.BOX_BLUE, (1, 2, 3)])


if __name__ == "__main__":
    unittest.main()
