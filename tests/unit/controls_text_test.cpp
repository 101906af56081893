// The value display and the text entry with the headless edit box model: formatters, redraw
// rules, and the box's life: open, type, Return, focus loss, presses, double clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/ValueDisplay.h"
#include "tests/conformance/gui_printers.h"
#include "tests/unit/control_harness.h"

using control_test::Harness;
using control_test::Log;

namespace {

// The offscreen canvas starts filled with this colour, so a display that draws nothing reads back
// as 120 by 80 pixels of kPaper.rgb().
constexpr Color kPaper{20, 40, 60, 0};
// Clicks at (60, 55) land inside this rectangle; the edit box the entry opens covers one pixel
// more on the right and bottom, (40, 50, 101, 65).
constexpr Rect kEntrySize{40, 50, 100, 64};

// Each call uses a fresh canvas, so earlier drawings never leak into the pixels compared; drawing
// also clears the display's redraw mark, which later tests rely on.
std::vector<uint32_t> render(ValueDisplay& display) {
  OffscreenCanvas canvas(nullptr, 120, 80, kPaper);
  display.draw(&canvas);
  std::vector<uint32_t> pixels(120 * 80);
  canvas.readPixels(Rect{0, 0, 120, 80}, pixels.data());
  return pixels;
}

// ---- ValueDisplay ---------------------------------------------------------------------------

TEST(ValueDisplay, ShowsTheValueWithTwoDecimalsWithoutFormatters) {
  struct Case {
    float value;
    const char* text;
  };
  // Each case draws a display without a formatter beside one whose formatter writes the expected
  // string; equal pixels show that the default text is that string, e.g. -0.125 shows as "-0.12".
  for (const Case& c : {Case{0.5f, "0.50"}, Case{1.0f, "1.00"}, Case{-0.125f, "-0.12"}}) {
    ValueDisplay plain(Rect{10, 10, 100, 30}, nullptr, 0);
    plain.setValue(c.value);
    ValueDisplay written(Rect{10, 10, 100, 30}, nullptr, 0);
    // Static so that the captureless formatter lambda can read it without a capture.
    static std::string expected;
    expected = c.text;
    written.setFormatter([](float, char* text) { snprintf(text, 256, "%s", expected.c_str()); });
    EXPECT_EQ(render(plain), render(written)) << c.text;
    // The formatter is asked again at the next draw, so the written display now shows "0.5" and
    // must differ from the plain one; this proves the comparison above depends on the text.
    expected = "0.5";
    EXPECT_NE(render(plain), render(written)) << c.text;
  }
}

TEST(ValueDisplay, TheFormatterWithDataTakesPrecedence) {
  // Statics let the captureless callbacks record their calls; they are reset below because statics
  // keep their values if the test runs again.
  static int plainCalls;
  static int dataCalls;
  static void* seen;
  plainCalls = dataCalls = 0;
  int datum = 0;
  ValueDisplay display(Rect{10, 10, 100, 30}, nullptr, 0);
  display.setValue(0.25f);
  display.setFormatter([](float, char* text) {
    ++plainCalls;
    // The formatter receives an empty text buffer to write into.
    EXPECT_STREQ(text, "");
  });
  display.setFormatterWithData(
      [](float v, char* text, void* data) {
        ++dataCalls;
        seen = data;
        EXPECT_STREQ(text, "");
        EXPECT_EQ(v, 0.25f);
      },
      &datum);
  // One draw calls the formatter with data once, and the plain formatter not at all, though both
  // are set.
  render(display);
  EXPECT_EQ(plainCalls, 0);
  EXPECT_EQ(dataCalls, 1);
  EXPECT_EQ(seen, &datum);
}

TEST(ValueDisplay, SettersMarkOnlyWhatShows) {
  // Used only after the loop, to show that an alpha-only colour is still stored.
  ValueDisplay display(Rect{10, 10, 100, 30}, nullptr, 0);
  struct Case {
    const char* name;
    void (*change)(ValueDisplay&);
    bool marks;
  };
  // Colour changes that differ only in alpha leave the display unmarked. The "same" rows pass the
  // values a new display holds, so those setters compare before marking.
  const Case cases[] = {
      {"text colour, alpha only",
       [](ValueDisplay& d) { d.setTextColor(makeColor(255, 255, 255, 9)); }, false},
      {"fill colour, alpha only", [](ValueDisplay& d) { d.setFillColor(makeColor(0, 0, 0, 200)); },
       false},
      {"border colour, alpha only",
       [](ValueDisplay& d) { d.setBorderColor(makeColor(0, 0, 0, 1)); }, false},
      {"shadow colour, alpha only",
       [](ValueDisplay& d) { d.setShadowColor(makeColor(255, 0, 0, 7)); }, false},
      {"text colour", [](ValueDisplay& d) { d.setTextColor(makeColor(255, 255, 254)); }, true},
      {"fill colour", [](ValueDisplay& d) { d.setFillColor(colorBlue); }, true},
      {"border colour", [](ValueDisplay& d) { d.setBorderColor(colorGreen); }, true},
      {"shadow colour", [](ValueDisplay& d) { d.setShadowColor(colorCyan); }, true},
      {"same style", [](ValueDisplay& d) { d.setStyle(0); }, false},
      {"style", [](ValueDisplay& d) { d.setStyle(styleInset); }, true},
      {"same font", [](ValueDisplay& d) { d.setFontIndex(3); }, false},
      {"font", [](ValueDisplay& d) { d.setFontIndex(2); }, true},
      {"same alignment", [](ValueDisplay& d) { d.setAlignment(1); }, false},
      {"alignment", [](ValueDisplay& d) { d.setAlignment(2); }, true},
      {"same font style", [](ValueDisplay& d) { d.setFontStyle(0); }, false},
      {"font style", [](ValueDisplay& d) { d.setFontStyle(kFontBold); }, true},
      {"background offset",
       [](ValueDisplay& d) {
         d.setBackgroundOffset(Point{3, 3});
       },
       false},
      {"text transparency", [](ValueDisplay& d) { d.setTextTransparent(false); }, false},
  };
  for (const Case& c : cases) {
    // A fresh display for each case, so that no change carries over to the next case.
    ValueDisplay d(Rect{10, 10, 100, 30}, nullptr, 0);
    render(d);
    ASSERT_FALSE(d.needsRedraw());
    c.change(d);
    EXPECT_EQ(d.needsRedraw(), c.marks) << c.name;
  }
  // The alpha byte is still stored.
  display.setTextColor(makeColor(255, 255, 255, 9));
  EXPECT_EQ(display.getTextColor().alpha, 9);
}

TEST(ValueDisplay, NoDrawDrawsNothingButCountsAsDrawn) {
  ValueDisplay display(Rect{10, 10, 100, 30}, nullptr, styleNoDraw);
  // A new display starts unmarked; setting a value marks it even though this style draws nothing.
  EXPECT_FALSE(display.needsRedraw());
  display.setValue(0.7f);
  EXPECT_TRUE(display.needsRedraw());
  const std::vector<uint32_t> blank(120 * 80, kPaper.rgb());
  EXPECT_EQ(render(display), blank);
  // Drawing with styleNoDraw leaves the canvas untouched but still clears the mark.
  EXPECT_FALSE(display.needsRedraw());
}

// ---- TextEntry --------------------------------------------------------------------------------

std::string toldText;

// Builds a harness, with or without a window, holding one entry with tag 101 and text "0.50". The
// colours set here are checked later on the edit box. The listener copies the entry's text at the
// moment it is told.
struct EntryFixture {
  explicit EntryFixture(int32_t style = 0, bool withWindow = true) : h(withWindow) {
    // toldText is shared by every fixture, so each one clears it.
    toldText.clear();
    entry = h.add(new TextEntry(kEntrySize, &h, 101, "0.50", nullptr, style));
    entry->setTextColor(colorYellow);
    entry->setFillColor(makeColor(0, 15, 67));
    // The listener records the entry's text as it is when told.
    h.onChanged = [](Control* control) {
      // The listener is captureless, so it reads the text into a local buffer and stores it in the
      // shared string.
      char text[256];
      static_cast<TextEntry*>(control)->getText(text);
      toldText = text;
    };
  }
  Log click(Point where = Point{60, 55}) { return h.click(where, kMouseLeft); }
  // Answers nullptr while no edit box is open in the frame's window.
  headless::VirtualWindow* box() { return headless::findEditBox(h.frameWindow()); }

  Harness h;
  TextEntry* entry;
};

TEST(TextEntryBox, AClickOpensAnEditBoxOverTheEntry) {
  EntryFixture f;
  // Opening the box tells the listener nothing.
  EXPECT_TRUE(f.click().empty());
  headless::VirtualWindow* box = f.box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(f.entry->isOpen());
  EXPECT_EQ(f.h.frame.getFocusView(), f.entry);
  EXPECT_EQ(headless::focusWindow(), box);
  EXPECT_EQ(box->className, "EDIT");
  EXPECT_EQ(box->title, "0.50");
  // Right and bottom of the size are inside the box.
  EXPECT_EQ(box->bounds, (Rect{40, 50, 101, 65}));
  const headless::EditBoxState* state = headless::editBoxState(box);
  ASSERT_NE(state, nullptr);
  // All text starts selected, so the first typed text replaces "0.50" instead of adding to it.
  EXPECT_TRUE(state->allSelected);
  EXPECT_EQ(state->alignment, 1);
  EXPECT_EQ(state->face, kFontFaces[3]);
  EXPECT_EQ(state->font.height, kFontSizes[3]);
  EXPECT_EQ(state->font.weight, 400);
  // Coloured through the frame: the entry's fill, and a brush the entry holds.
  EXPECT_GE(state->colorRequests, 1);
  EXPECT_EQ(box->surface->colorAt(1, 1), makeColor(0, 15, 67));
  // While the box is open the entry holds one brush and one font; the closing tests check that
  // both counts fall back to zero.
  EXPECT_EQ(headless::liveBrushes(), 1);
  EXPECT_EQ(headless::liveFonts(), 1);
  EXPECT_EQ(box->surface->textColor, colorYellow.rgb());
}

TEST(TextEntryBox, AlignmentAndFontIndexChooseTheBoxsLookAndAFontOutsideTheTableIsFont0) {
  struct Case {
    int32_t alignment;
    int32_t fontIndex;
    int32_t boxAlignment;
    int32_t font;
  };
  // Alignments 0 to 2 pass through, while 5 and -1 fall back to 1. Font indices 3, 0 and 7 are
  // kept, while 8 and -2 fall back to font 0. The weight stays 400 in every case.
  const Case cases[] = {{0, 3, 0, 3}, {1, 0, 1, 0}, {2, 7, 2, 7}, {5, 8, 1, 0}, {-1, -2, 1, 0}};
  for (const Case& c : cases) {
    EntryFixture f;
    f.entry->setAlignment(c.alignment);
    f.entry->setFontIndex(c.fontIndex);
    f.click();
    ASSERT_NE(f.box(), nullptr);
    const headless::EditBoxState* state = headless::editBoxState(f.box());
    EXPECT_EQ(state->alignment, c.boxAlignment) << c.alignment;
    EXPECT_EQ(state->face, kFontFaces[c.font]) << c.fontIndex;
    EXPECT_EQ(state->font.height, kFontSizes[c.font]) << c.fontIndex;
    EXPECT_EQ(state->font.weight, 400) << c.fontIndex;
  }
}

TEST(TextEntryBox, ReturnCommitsOnceWithTheTextAlreadyReplaced) {
  EntryFixture f;
  // Paints first, so that the update area checked at the end comes from closing the box.
  headless::sendPaint(f.h.frameWindow());
  f.click();
  headless::typeInto(f.box(), "12.5");
  headless::pressReturn(f.box());
  EXPECT_EQ(f.h.take(), Log{"changed 0"});
  // The listener already reads "12.5", so the text is replaced before anyone is told.
  EXPECT_EQ(toldText, "12.5");
  EXPECT_STREQ(f.entry->text(), "12.5");
  EXPECT_FALSE(f.entry->isOpen());
  EXPECT_EQ(f.box(), nullptr);
  EXPECT_EQ(f.h.frame.getFocusView(), nullptr);
  EXPECT_EQ(headless::liveEditBoxes(), 0);
  EXPECT_EQ(headless::liveFonts(), 0);
  EXPECT_EQ(headless::liveBrushes(), 0);
  // Closing marks the entry so that its own drawing replaces the box.
  EXPECT_TRUE(f.entry->needsRedraw());
  // The frame's window repaints what the box covered.
  EXPECT_EQ(f.h.frameWindow()->updateArea, (Rect{40, 50, 101, 65}));
  // The value is the listener's business.
  EXPECT_EQ(f.entry->getValue(), 0.0f);
}

TEST(TextEntryBox, ReturnWithoutAChangeTellsNobody) {
  EntryFixture f;
  f.click();
  headless::pressReturn(f.box());
  // Changes are found by comparing text, so closing without typing tells nobody.
  EXPECT_TRUE(f.h.take().empty());
  EXPECT_FALSE(f.entry->isOpen());
  // Typing the same text again is no change either.
  f.click();
  headless::typeInto(f.box(), "0.50");
  headless::pressReturn(f.box());
  EXPECT_TRUE(f.h.take().empty());
  EXPECT_EQ(headless::liveEditBoxes(), 0);
}

TEST(TextEntryBox, EveryWayOfClosingCommits) {
  struct Case {
    const char* name;
    // Closes the box and answers what the harness logged meanwhile.
    Log (*close)(EntryFixture&);
    // True only for the press on the entry itself, which closes the box and at once opens a new
    // one.
    bool reopened;
  };
  const Case cases[] = {
      {"focus loss",
       [](EntryFixture& f) {
         headless::takeFocusAway();
         return f.h.take();
       },
       false},
      {"press elsewhere in the frame",
       [](EntryFixture& f) {
         return f.h.click(Point{150, 150}, kMouseLeft);
       },
       false},
      {"right press elsewhere",
       [](EntryFixture& f) {
         return f.h.click(Point{150, 150}, kMouseRight, kMouseRight);
       },
       false},
      {"press on the entry itself: closes, then opens again",
       [](EntryFixture& f) {
         // The commit comes first, so the new box opens showing the committed "32".
         return f.h.click(Point{60, 55}, kMouseLeft);
       },
       true},
      {"the frame's focus moves",
       [](EntryFixture& f) {
         f.h.frame.setFocusView(nullptr);
         return f.h.take();
       },
       false},
      {"the frame removes its views",
       [](EntryFixture& f) {
         // The frame then holds no views, so the loop releases the entry itself further down.
         f.h.frame.removeAllViews(false);
         return f.h.take();
       },
       false},
  };
  for (const Case& c : cases) {
    EntryFixture f;
    f.click();
    // The first typed text replaces the selection and the second is added to it, giving "32".
    headless::typeInto(f.box(), "3");
    headless::typeInto(f.box(), "2");
    // Every way of closing logs exactly one change.
    EXPECT_EQ(c.close(f), Log{"changed 0"}) << c.name;
    EXPECT_EQ(toldText, "32") << c.name;
    EXPECT_EQ(f.entry->isOpen(), c.reopened) << c.name;
    EXPECT_EQ(f.h.frame.getFocusView() == f.entry, c.reopened) << c.name;
    if (c.reopened) {
      ASSERT_NE(f.box(), nullptr);
      EXPECT_EQ(f.box()->title, "32");
      headless::pressReturn(f.box());
      // Returning "32" unchanged from the reopened box tells nobody, because the earlier close
      // already committed it.
      EXPECT_TRUE(f.h.take().empty());
    } else if (f.h.frame.viewCount() == 0) {
      f.entry->release();
    }
    // Whatever the way of closing, no edit box, font or brush is left alive.
    EXPECT_EQ(headless::liveEditBoxes(), 0) << c.name;
    EXPECT_EQ(headless::liveFonts(), 0) << c.name;
    EXPECT_EQ(headless::liveBrushes(), 0) << c.name;
  }
}

TEST(TextEntryBox, LongTextIsCutTo254Bytes) {
  EntryFixture f;
  f.click();
  const std::string typed(300, '7');
  headless::typeInto(f.box(), typed);
  headless::pressReturn(f.box());
  // Typed text is cut to 254 bytes, one fewer than setText keeps.
  EXPECT_EQ(toldText, std::string(254, '7'));
  // setText keeps at most 255.
  f.entry->setText(std::string(400, 'x').c_str());
  EXPECT_EQ(std::string(f.entry->text()), std::string(255, 'x'));
}

TEST(TextEntryBox, SetTextMarksOnlyChangesAndIgnoresNull) {
  EntryFixture f;
  f.entry->setNeedsRedraw(false);
  // Setting the same text does not mark the entry.
  f.entry->setText("0.50");
  EXPECT_FALSE(f.entry->needsRedraw());
  // A null text is ignored: the text stays and nothing is marked.
  f.entry->setText(nullptr);
  EXPECT_FALSE(f.entry->needsRedraw());
  EXPECT_STREQ(f.entry->text(), "0.50");
  f.entry->setText("1.0");
  EXPECT_TRUE(f.entry->needsRedraw());
  char out[256];
  f.entry->getText(out);
  EXPECT_STREQ(out, "1.0");
  // A null output buffer is accepted.
  f.entry->getText(nullptr);
}

TEST(TextEntryBox, DeletedWhileOpenClosesTheBoxAndTellsNobody) {
  EntryFixture f;
  f.click();
  headless::typeInto(f.box(), "9");
  f.h.frame.removeView(f.entry, false);
  // Throws away whatever the removal logged, so the check below sees only what deleting the entry
  // logs.
  f.h.take();
  // Out of the frame's list but still its focus view: deleting it gives the focus back.
  f.entry->release();
  EXPECT_TRUE(f.h.take().empty());
  EXPECT_EQ(f.h.frame.getFocusView(), nullptr);
  EXPECT_EQ(headless::liveEditBoxes(), 0);
  EXPECT_EQ(headless::liveFonts(), 0);
  EXPECT_EQ(headless::liveBrushes(), 0);
}

TEST(TextEntryBox, WithoutAWindowNoBoxOpensAndNoFocusIsKept) {
  EntryFixture f(0, false);
  Point where{60, 55};
  // With no window to route a click, the pointer's position and buttons are set here and
  // onMouseDown is called directly.
  headless::setPointer(where, kMouseLeft);
  f.entry->onMouseDown(&f.h.canvas, where);
  EXPECT_FALSE(f.entry->isOpen());
  EXPECT_EQ(f.h.frame.getFocusView(), nullptr);
  EXPECT_EQ(headless::liveFonts(), 0);
}

TEST(TextEntryDoubleClick, OnlyTheSecondOfTwoQuickClicksOpens) {
  struct Case {
    uint32_t systemTime;
    uint32_t start;
    uint32_t gap;
    bool opens;
  };
  // The interval is the larger of the system time and 250, and the gap must be strictly shorter.
  // At 500, a gap of 499 opens and 500 does not; at 100 the interval is 250, so 249 opens. In the
  // wrap row, 0xfffffff0 plus 0x60 wraps to 0x50, but the unsigned difference is still 96.
  const Case cases[] = {
      {500, 10000, 499, true},
      {500, 10000, 500, false},
      {100, 10000, 249, true},
      {100, 10000, 250, false},
      {0, 10000, 100, true},
      // Across the wrap of the tick count.
      {500, 0xfffffff0u, 0x60, true},
      // A first click at tick 0 starts a pair like any other.
      {500, 0, 100, true},
  };
  for (const Case& c : cases) {
    headless::setDoubleClickTime(c.systemTime);
    EntryFixture f(styleDoubleClickEdit);
    EXPECT_EQ(f.entry->getDoubleClickInterval(), std::max(c.systemTime, 250u));
    headless::setClock(c.start);
    f.click();
    // The first click of a pair never opens the box.
    EXPECT_FALSE(f.entry->isOpen()) << c.systemTime << " " << c.gap;
    headless::advanceClock(c.gap);
    f.click();
    EXPECT_EQ(f.entry->isOpen(), c.opens) << c.systemTime << " " << c.gap;
  }
  // Restores the system double-click time for the tests that follow.
  headless::setDoubleClickTime(500);
}

TEST(TextEntryDoubleClick, AThirdClickStartsANewPair) {
  headless::setClock(5000);
  EntryFixture f(styleDoubleClickEdit);
  f.click();
  headless::advanceClock(100);
  f.click();
  ASSERT_TRUE(f.entry->isOpen());
  // The third press closes the box (a press anywhere commits) and is a first click again.
  headless::advanceClock(100);
  // This press commits and closes the box, and it counts as the first click of a new pair, so the
  // next quick click opens the box again.
  f.click();
  EXPECT_FALSE(f.entry->isOpen());
  headless::advanceClock(100);
  f.click();
  EXPECT_TRUE(f.entry->isOpen());
}

}  // namespace
