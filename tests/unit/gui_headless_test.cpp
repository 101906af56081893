// The headless back-end's own parts: scripted pointer, virtual window origin, font faces,
// surfaces and PNG files, the embedded pictures, and the test card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/PngFile.h"
#include "gui/platform/headless/Headless.h"
#include "resources/resource_ids.h"
#include "tests/conformance/gui_printers.h"

namespace {

using headless::Surface;

// mouseState answers the OR of the flags last scripted, nothing added and nothing kept: Middle,
// Shift and Alt add up to 2 + 8 + 32, and setPointerState(0) clears every flag. The surface is
// there only to give the canvas a device context.
TEST(ScriptedPointer, MouseStateAnswersExactlyWhatIsDown) {
  Surface surface(10, 10);
  Canvas canvas(nullptr, surface.deviceContext(), nullptr);
  headless::setPointer(Point{0, 0}, kMouseLeft | kMouseControl);
  EXPECT_EQ(canvas.mouseState(), 17);
  headless::setPointerState(kMouseMiddle | kMouseShift | kMouseAlt);
  EXPECT_EQ(canvas.mouseState(), 2 + 8 + 32);
  headless::setPointerState(kMouseRight);
  EXPECT_EQ(canvas.mouseState(), 4);
  headless::setPointerState(0);
  EXPECT_EQ(canvas.mouseState(), 0);
}

// mouseLocation subtracts the window's screen origin from the scripted pointer position, and
// without a window handle it returns the screen position as it is. Worked: pointer (310, 215) with
// origin (300, 200) gives (10, 15); a pointer above and left of the window, (250, 190), gives
// (-50, -10) rather than being clamped to the window.
TEST(ScriptedPointer, LocationIsRelativeToTheWindowEvenOutsideIt) {
  Surface surface(10, 10);
  headless::VirtualWindow window;
  window.screenOrigin = Point{300, 200};
  Canvas onWindow(nullptr, surface.deviceContext(), headless::windowHandle(&window));
  Canvas noWindow(nullptr, surface.deviceContext(), nullptr);
  EXPECT_EQ(onWindow.getWindowOrigin(), (Point{300, 200}));
  const struct {
    Point screen;
    Point inWindow;
  } cases[] = {{{310, 215}, {10, 15}}, {{300, 200}, {0, 0}}, {{250, 190}, {-50, -10}}};
  for (const auto& c : cases) {
    headless::setPointerPosition(c.screen);
    Point where{};
    onWindow.mouseLocation(where);
    EXPECT_EQ(where, c.inWindow);
    noWindow.mouseLocation(where);
    EXPECT_EQ(where, c.screen);
  }
  // The origin is read when the canvas is made: moving the window later does not move it.
  window.screenOrigin = Point{0, 0};
  Point where{};
  onWindow.mouseLocation(where);
  // Still (-50, -10): the last case left the pointer at (250, 190), and the canvas keeps the
  // origin (300, 200) it read when it was made.
  EXPECT_EQ(where, (Point{-50, -10}));
}

// Style runs from 0 to 7, every mix of the three style bits, and each mapped file must exist and
// open for reading.
TEST(Fonts, EveryRequestFindsAFaceThatLoads) {
  for (int32_t id = 0; id < kFontCount; ++id) {
    for (int32_t style = 0; style < 8; ++style) {
      const std::string file = headless::fontFileFor(describeFont(id, 0, style));
      ASSERT_FALSE(file.empty()) << id << " " << style;
      FILE* f = fopen(file.c_str(), "rb");
      ASSERT_NE(f, nullptr) << file;
      fclose(f);
    }
  }
  // Font 3 plain maps to the regular sans file, and font 0 maps to the bold one even with style 0
  // because describeFont makes font 0 bold. Italic and bold-italic pick their own files, and font
  // 7 maps to a file outside the Liberation Sans family.
  EXPECT_NE(headless::fontFileFor(describeFont(3, 0, 0)).find("LiberationSans-Regular"),
            std::string::npos);
  EXPECT_NE(headless::fontFileFor(describeFont(0, 0, 0)).find("LiberationSans-Bold"),
            std::string::npos);
  EXPECT_NE(headless::fontFileFor(describeFont(2, 0, kFontItalic)).find("LiberationSans-Italic"),
            std::string::npos);
  EXPECT_NE(headless::fontFileFor(describeFont(2, 0, kFontBold | kFontItalic))
                .find("LiberationSans-BoldItalic"),
            std::string::npos);
  EXPECT_EQ(headless::fontFileFor(describeFont(7, 0, 0)).find("LiberationSans"), std::string::npos);
}

// Ink of a text drawn alone on a black surface.
std::vector<uint32_t> inkOf(int32_t fontId, int32_t style, const char* text) {
  // Returns all 120 × 30 = 3600 pixels, so two results compare equal only if every pixel matches.
  Surface surface(120, 30);
  Canvas canvas(nullptr, surface.deviceContext(), nullptr);
  canvas.setFont(fontId, 0, style);
  canvas.drawTextLine(text, Rect{0, 0, 120, 30}, false, kAlignLeft);
  return std::vector<uint32_t>(surface.data(), surface.data() + 120 * 30);
}

// Each pair differs in one thing only, the face or one style bit, so an inequality shows that this
// one thing changed the drawn pixels.
TEST(Fonts, FacesAndStylesLookDifferent) {
  // The symbol face draws Greek for Latin letters: not the sans face's picture.
  EXPECT_NE(inkOf(7, 0, "abg"), inkOf(3, 0, "abg"));
  EXPECT_NE(inkOf(3, kFontBold, "Mix"), inkOf(3, 0, "Mix"));
  EXPECT_NE(inkOf(3, kFontItalic, "Mix"), inkOf(3, 0, "Mix"));
  EXPECT_NE(inkOf(3, kFontUnderline, "Mix"), inkOf(3, 0, "Mix"));
  EXPECT_NE(inkOf(7, kFontBold, "abg"), inkOf(7, 0, "abg"));
  // Font 0 is bold whatever the style says.
  EXPECT_EQ(inkOf(0, 0, "Mix"), inkOf(0, kFontBold, "Mix"));
}

// A canvas that was never given a font must draw exactly as one set to font 0: the two 100 × 20
// surfaces are compared pixel for pixel.
TEST(Fonts, TextBeforeAnySetFontUsesTheDefaultFont) {
  Surface surface(100, 20);
  Canvas canvas(nullptr, surface.deviceContext(), nullptr);
  canvas.drawTextLine("Default", Rect{0, 0, 100, 20}, false, kAlignLeft);
  std::vector<uint32_t> ink(surface.data(), surface.data() + 100 * 20);
  Surface font0(100, 20);
  Canvas withFont(nullptr, font0.deviceContext(), nullptr);
  withFont.setFont(0);
  withFont.drawTextLine("Default", Rect{0, 0, 100, 20}, false, kAlignLeft);
  EXPECT_EQ(ink, std::vector<uint32_t>(font0.data(), font0.data() + 100 * 20));
}

TEST(Surface, PixelsOutsideReadZeroAndWritesThereAreIgnored) {
  // colorAt (3, 2) is the last pixel of the 4 × 3 surface and still holds the fill; reads at x = 4
  // or x = -1 fall outside and return 0.
  Surface surface(4, 3, colorGrey);
  EXPECT_EQ(surface.colorAt(3, 2), colorGrey);
  EXPECT_EQ(surface.pixel(4, 0), 0u);
  EXPECT_EQ(surface.pixel(-1, 0), 0u);
  surface.setPixel(4, 0, 0xffffff);
  surface.setPixel(0, -1, 0xffffff);
  // Drawing far outside stays outside, and very long lines end.
  Canvas canvas(nullptr, surface.deviceContext(), nullptr);
  canvas.moveTo(Point{-2000000000, -5});
  canvas.lineTo(Point{2000000000, -5});
  canvas.fillRect(Rect{-100, -100, -10, -10});
  // All twelve pixels must still hold the grey fill, so neither the clipped line nor the rectangle
  // above and left leaked in, and the out-of-range setPixel calls changed nothing.
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(surface.colorAt(x, y), colorGrey);
  }
  uint32_t out[4] = {1, 1, 1, 1};
  // readPixels succeeds for a rectangle that only partly covers the surface. Of the four pixels of
  // row 2 from x = 2 to 5, x = 2 is grey, and x = 4 lies past the right edge, so it reads 0 in
  // place of the 1 put there.
  EXPECT_TRUE(canvas.readPixels(Rect{2, 2, 6, 3}, out));
  EXPECT_EQ(out[0], colorGrey.rgb());
  EXPECT_EQ(out[2], 0u);
}

// The file written by writePng must decode through readImageFile to the same 7 × 5 size and all 35
// pixels, including one whose three channels all differ, so a swapped channel order would show.
TEST(Surface, PngRoundTrip) {
  Surface surface(7, 5, colorBlue);
  surface.setPixel(1, 2, makeColor(1, 2, 3).rgb());
  surface.setPixel(6, 4, colorYellow.rgb());
  const std::string path = "gui-headless-roundtrip.png";
  ASSERT_TRUE(surface.writePng(path.c_str()));
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(readImageFile(path.c_str(), &w, &h, &pixels));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(pixels, std::vector<uint32_t>(surface.data(), surface.data() + 35));
  // writePng reports failure with false when the file cannot be created.
  EXPECT_FALSE(writePng("no-such-directory/x.png", 7, 5, surface.data()));
}

TEST(EmbeddedResources, RegisteredByNumberAndDecodedFromTheSameFiles) {
  // findResource looks a picture up by its number, and the stored bytes are the file itself,
  // starting with the BMP signature 'BM'. Adding 0x10000 to the number finds the same entry, and a
  // number with no picture gives nullptr.
  const headless::EmbeddedResource* background = headless::findResource(kBitmapBackground);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->data[0], 'B');
  EXPECT_EQ(background->data[1], 'M');
  EXPECT_EQ(headless::findResource(0x10000 + kBitmapBackground), background);
  EXPECT_EQ(headless::findResource(4242), nullptr);
  // The file the DLL embeds, decoded here, is what Bitmap draws.
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> file;
  ASSERT_TRUE(readImageFile(BRAKKEL_RESOURCE_DIR "/bitmap1003_fader_handle.bmp", &w, &h, &file));
  Bitmap* handle = new Bitmap(kBitmapFaderHandle);
  Surface surface(w, h);
  Canvas canvas(nullptr, surface.deviceContext(), nullptr);
  handle->draw(&canvas, Rect{0, 0, w, h}, Point{0, 0});
  // release gives up the test's reference once the draw is done; the drawn pixels stay on the
  // surface.
  handle->release();
  // Drawing the whole picture at (0, 0) on a surface of its own size must reproduce the decoded
  // file pixel for pixel.
  EXPECT_EQ(file, std::vector<uint32_t>(surface.data(), surface.data() + w * h));
}

// Every font, every alignment, every standard colour on one card, written to the build tree
// as gui-testcard.png for people to look at. The assertions keep it honest: every row has
// ink in its own colour.
TEST(TestCard, EveryFontAlignmentAndColour) {
  // Entries 3 to 9 are the seven colours the text rows cycle through; black, white and grey also
  // get swatches below.
  const Color colours[] = {
      colorBlack, colorWhite,  colorGrey, colorRed,     colorGreen,
      colorBlue,  colorYellow, colorCyan, colorMagenta, defaultTransparentColor};
  const Color paper{32, 36, 44, 0};
  const int32_t rowHeight = 28;
  // Height: eight font rows of 28, ten swatch rows of 22 and 16 of margin, 224 + 220 + 16 = 460
  // pixels.
  Surface card(600, 8 * rowHeight + 10 * 22 + 16, paper);
  Canvas canvas(nullptr, card.deviceContext(), nullptr);
  const char* const samples[kFontCount] = {"0 Arial 12 bold",      "1 Arial 18",
                                           "2 Arial 14 Bit Depth", "3 Arial 12 Mix 100%",
                                           "4 Arial 11 Output",    "5 Arial 10 Sample Divider",
                                           "6 Arial 9 12.0 bits",  "abgdpW Symbol 13"};
  for (int32_t font = 0; font < kFontCount; ++font) {
    const int32_t top = 4 + font * rowHeight;
    canvas.setFont(font);
    for (int32_t alignment = 0; alignment < 3; ++alignment) {
      // Three columns 198 apart, each 194 wide and 24 high: column 0 spans x 4 to 198, and column
      // 2 ends at 594, inside the 600-wide card.
      const Rect box{4 + alignment * 198, top, 4 + alignment * 198 + 194, top + rowHeight - 4};
      canvas.setLineColor(colorGrey);
      canvas.frameRect(Rect{box.left - 1, box.top - 1, box.right, box.bottom});
      // Index 3 + (font + alignment) % 7 gives each column a colour different from its neighbours;
      // for example font 2 at alignment 1 uses colours[6], yellow.
      canvas.setTextColor(colours[3 + (font + alignment) % 7]);
      canvas.drawTextLine(samples[font], box, false, alignment);
    }
  }
  // The standard colours as swatches, each labelled in its own box, opaque and plain.
  canvas.setFont(3);
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t top = 8 + 8 * rowHeight + i * 22;
    canvas.setFillColor(colours[i]);
    canvas.setLineColor(colorWhite);
    canvas.fillRect(Rect{4, top, 60, top + 18});
    canvas.frameRect(Rect{4, top, 60, top + 18});
    canvas.setTextColor(colours[i]);
    // The fill colour changes after the swatch is filled, so from here it is only the background
    // of the opaque label: white behind black text for the first swatch, black behind every other.
    canvas.setFillColor(i == 0 ? colorWhite : colorBlack);
    canvas.drawTextLine("opaque, centred", Rect{66, top, 296, top + 18}, true, kAlignCenter);
    canvas.drawTextLine("plain, right", Rect{300, top, 596, top + 18}, false, kAlignRight);
  }
  // The PNG is written before the checks, so the card is there to look at even when an assertion
  // fails.
  ASSERT_TRUE(card.writePng("gui-testcard.png"));

  // Only column 0 is checked, whose colour the drawing loop chose as colours[3 + font % 7]. The
  // scan runs over x 5 to 197 and y from the box top to top + 24, and more than five pixels must
  // match that ink exactly.
  for (int32_t font = 0; font < kFontCount; ++font) {
    const Color ink = colours[3 + font % 7];
    int32_t inked = 0;
    for (int32_t y = 4 + font * rowHeight; y < font * rowHeight + rowHeight; ++y) {
      for (int32_t x = 5; x < 198; ++x) inked += card.colorAt(x, y) == ink ? 1 : 0;
    }
    EXPECT_GT(inked, 5) << "font " << font;
  }
}

}  // namespace
