// The toolkit's value types and the view base: back-end neutral rules.
#include <gtest/gtest.h>
#include <string.h>

#include "gui/Canvas.h"
#include "gui/Geometry.h"
#include "gui/View.h"
#include "tests/conformance/gui_printers.h"

namespace {

// word() packs the four bytes with red lowest and alpha highest, so {0x12, 0x34, 0x56, 0x78}
// becomes 0x78563412. rgb() is the same word without the alpha byte, 0x563412, and fromWord undoes
// word().
TEST(Color, OneWordRedLowestAndTheStandardColours) {
  const Color c{0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(c.word(), 0x78563412u);
  EXPECT_EQ(c.rgb(), 0x563412u);
  EXPECT_EQ(Color::fromWord(0x78563412u), c);
  // Passed as one word, red in the lowest byte: the same bytes in memory.
  uint32_t word = 0;
  static_assert(sizeof(word) == sizeof(c), "one word");
  // Copying the struct's raw bytes must give the same word, so a Color can be passed where a
  // single 32-bit word is expected.
  memcpy(&word, &c, sizeof(word));
  EXPECT_EQ(word, c.word());

  const struct {
    Color color;
    uint32_t word;
  } standard[] = {{colorBlack, 0x000000},   {colorWhite, 0xffffff},
                  {colorGrey, 0x7f7f7f},    {colorRed, 0x0000ff},
                  {colorGreen, 0x00ff00},   {colorBlue, 0xff0000},
                  {colorYellow, 0x00ffff},  {colorCyan, 0xffff00},
                  {colorMagenta, 0xff00ff}, {defaultTransparentColor, 0xffffff}};
  // Red is the lowest byte, so pure red is 0x0000ff and blue 0xff0000; defaultTransparentColor has
  // the same word as white.
  for (const auto& s : standard) {
    EXPECT_EQ(s.color.word(), s.word);  // alpha 0 in every one
  }
}

// A view that counts its draws and lets a test reach its fields.
class ProbeView : public View {
 public:
  // When deletions is given, the destructor increments it, so a test can see the moment release
  // deletes the view.
  explicit ProbeView(const Rect& r, int* deletions = nullptr) : View(r), deletions_(deletions) {}
  ~ProbeView() override {
    if (deletions_ != nullptr) ++*deletions_;
  }
  // The canvas is ignored, which lets the tests pass nullptr to every draw path.
  void draw(Canvas*) override { ++draws; }
  // Writes the base class's refCount directly, to reach counts that retain and release alone never
  // give.
  void forceCount(int32_t count) { refCount = count; }

  int draws = 0;

 private:
  int* deletions_;
};

// A new view holds one reference and uses its rectangle as both size and mouse area. It has no
// frame or container, is not marked for redraw, takes the mouse and is opaque.
TEST(View, StartsWithTheDocumentedFields) {
  ProbeView view(Rect{10, 20, 30, 40});
  EXPECT_EQ(view.referenceCount(), 1);
  EXPECT_EQ(view.getSize(), (Rect{10, 20, 30, 40}));
  Rect area{};
  // getMouseArea fills the Rect passed in and also returns it.
  EXPECT_EQ(view.getMouseArea(area), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(view.getOwnerFrame(), nullptr);
  EXPECT_EQ(view.getContainer(), nullptr);
  EXPECT_FALSE(view.needsRedraw());
  EXPECT_TRUE(view.acceptsMouse());
  EXPECT_FALSE(view.isTransparent());
  // A view outside any frame has no editor.
  EXPECT_EQ(view.owningEditor(), nullptr);
}

// containsPoint counts the right and bottom edges as inside: for {10, 20, 30, 40} the corners (30,
// 40) and (10, 40) are in, while x = 31 or y = 41 is out.
TEST(View, ContainmentIsInclusiveOnAllFourEdges) {
  const View view(Rect{10, 20, 30, 40});
  const struct {
    Point p;
    bool inside;
  } cases[] = {{{10, 20}, true},  {{30, 40}, true},  {{30, 20}, true},  {{10, 40}, true},
               {{20, 30}, true},  {{9, 30}, false},  {{31, 30}, false}, {{20, 19}, false},
               {{20, 41}, false}, {{31, 41}, false}, {{9, 19}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(view.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
}

// overlaps treats every edge as closed, so rectangles that only touch still overlap, and a
// one-pixel gap is needed to separate them: {31, 20, 50, 40} starts just past the right edge at
// 30.
TEST(View, RectanglesSharingAnEdgeOverlap) {
  const View view(Rect{10, 20, 30, 40});
  const struct {
    Rect r;
    bool overlaps;
  } cases[] = {
      {{30, 20, 50, 40}, true},   // left edge on the view's right edge
      {{0, 20, 10, 40}, true},    // right edge on the view's left edge
      {{10, 40, 30, 60}, true},   // top on the bottom
      {{10, 0, 30, 20}, true},    // bottom on the top
      {{30, 40, 31, 41}, true},   // one corner pixel
      {{31, 20, 50, 40}, false},  // one pixel to the right
      {{0, 20, 9, 40}, false},   {{10, 41, 30, 60}, false},
      {{10, 0, 30, 19}, false},  {{0, 0, 100, 100}, true},  // encloses
      {{15, 25, 16, 26}, true},                             // enclosed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view.overlaps(c.r), c.overlaps)
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
  }
}

// setBounds replaces the size and marks the view dirty but keeps the old mouse area. containsPoint
// follows the size, so (60, 70) in the new bounds is inside, while (20, 30), still in the mouse
// area, is not; setMouseArea in turn leaves the size alone.
TEST(View, SetBoundsMovesSizeMarksRedrawAndLeavesMouseArea) {
  ProbeView view(Rect{10, 20, 30, 40});
  view.setBounds(Rect{50, 60, 70, 80});
  EXPECT_EQ(view.getSize(), (Rect{50, 60, 70, 80}));
  EXPECT_TRUE(view.needsRedraw());
  Rect area{};
  EXPECT_EQ(view.getMouseArea(area), (Rect{10, 20, 30, 40}));
  EXPECT_TRUE(view.containsPoint(Point{60, 70}));
  EXPECT_FALSE(view.containsPoint(Point{20, 30}));
  view.setMouseArea(Rect{1, 2, 3, 4});
  EXPECT_EQ(view.getMouseArea(area), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(view.getSize(), (Rect{50, 60, 70, 80}));
}

// redrawIfDirty draws only while the view is marked and then clears the mark, so the next call
// draws nothing. nullptr is enough here because ProbeView::draw ignores the canvas.
TEST(View, RedrawIfDirtyDrawsOnceThenClears) {
  ProbeView view(Rect{0, 0, 10, 10});
  view.redrawIfDirty(nullptr);
  EXPECT_EQ(view.draws, 0);
  view.setNeedsRedraw(true);
  view.redrawIfDirty(nullptr);
  EXPECT_EQ(view.draws, 1);
  EXPECT_FALSE(view.needsRedraw());
  view.redrawIfDirty(nullptr);
  EXPECT_EQ(view.draws, 1);
  // drawArea draws the whole view whatever the area.
  view.drawArea(nullptr, Rect{100, 100, 200, 200});
  EXPECT_EQ(view.draws, 2);
}

// The setters store their values, while the base handlers have no visible effect: the mouse point
// comes back unchanged, drops and wheel events are refused, adding and removing report true, and
// no message or focus call draws.
TEST(View, SettersStoreAndDefaultsAnswerNothing) {
  ProbeView view(Rect{0, 0, 10, 10});
  ProbeView other(Rect{0, 0, 5, 5});
  view.setAcceptsMouse(false);
  EXPECT_FALSE(view.acceptsMouse());
  view.setTransparent(true);
  EXPECT_TRUE(view.isTransparent());
  view.setContainer(&other);
  EXPECT_EQ(view.getContainer(), &other);
  Point where{3, 4};
  view.onMouseDown(nullptr, where);
  EXPECT_EQ(where, (Point{3, 4}));
  char text[] = "dropped";
  char* items[] = {text};
  EXPECT_FALSE(view.acceptDrop(items, 1, 0, Point{1, 1}));
  EXPECT_FALSE(view.onMouseWheel(nullptr, Point{1, 1}, 1.0f));
  EXPECT_TRUE(view.onAdded(nullptr));
  EXPECT_TRUE(view.onRemoved(nullptr));
  view.onMessage(&other, "LooseFocus");
  view.loseFocus(nullptr);
  view.gainFocus(nullptr);
  EXPECT_EQ(view.draws, 0);
}

// Each retain adds one and each release takes one away; the release that takes the count from 1 to
// 0 deletes the view, seen as the deletions counter reaching 1.
TEST(View, ReferenceCountingDeletesAtZeroAndIgnoresReleaseBelowOne) {
  int deletions = 0;
  ProbeView* view = new ProbeView(Rect{0, 0, 1, 1}, &deletions);
  view->retain();
  view->retain();
  EXPECT_EQ(view->referenceCount(), 3);
  view->release();
  view->release();
  EXPECT_EQ(view->referenceCount(), 1);
  EXPECT_EQ(deletions, 0);
  view->release();
  EXPECT_EQ(deletions, 1);

  // A count already at 0 or below: release changes nothing and deletes nothing.
  ProbeView kept(Rect{0, 0, 1, 1}, &deletions);
  for (const int32_t count : {0, -3}) {
    kept.forceCount(count);
    kept.release();
    EXPECT_EQ(kept.referenceCount(), count);
    EXPECT_EQ(deletions, 1);
  }
  // Back to the count a new view starts with, before kept, a stack object, goes out of scope.
  kept.forceCount(1);
}

// describeFont sends ids 9 and -1 to font 0. A size of 0 means the id's own height (12 for font 0,
// 13 for font 7), and a nonzero size is used as given. Style bit 1 means bold (weight 700 instead
// of 400), 2 italic and 4 underline. Font 0 is bold for every style, and font 7 is the decorative
// Symbol face.
TEST(FontRules, SetFontSelectsByTheTable) {
  const struct {
    int32_t id, size, style;
    int32_t expectId, expectHeight, expectWeight;
    bool italic, underline, decorative;
    const char* face;
  } cases[] = {
      {9, 0, 0, 0, 12, 700, false, false, false, "Arial"},  // out of range: font 0, bold
      {-1, 0, 0, 0, 12, 700, false, false, false, "Arial"},
      {0, 20, 0, 0, 20, 700, false, false, false, "Arial"},  // font 0 is always bold
      {7, 0, 1, 7, 13, 700, false, false, true, "Symbol"},
      {7, 0, 0, 7, 13, 400, false, false, true, "Symbol"},
      {1, 0, 0, 1, 18, 400, false, false, false, "Arial"},
      {2, 0, 2, 2, 14, 400, true, false, false, "Arial"},
      {3, 0, 4, 3, 12, 400, false, true, false, "Arial"},
      {4, 0, 7, 4, 11, 700, true, true, false, "Arial"},
      {5, 0, 0, 5, 10, 400, false, false, false, "Arial"},
      {6, 0, 0, 6, 9, 400, false, false, false, "Arial"},
      {6, 30, 0, 6, 30, 400, false, false, false, "Arial"},
  };
  for (const auto& c : cases) {
    const FontRequest f = describeFont(c.id, c.size, c.style);
    EXPECT_EQ(f.fontId, c.expectId) << c.id;
    EXPECT_EQ(f.height, c.expectHeight) << c.id;
    EXPECT_EQ(f.weight, c.expectWeight) << c.id;
    EXPECT_EQ(f.italic, c.italic) << c.id;
    EXPECT_EQ(f.underline, c.underline) << c.id;
    EXPECT_EQ(f.decorative, c.decorative) << c.id;
    EXPECT_STREQ(f.face, c.face) << c.id;
  }
}

// A new canvas starts with white text and lines, black fill and solid lines of width 1. setFont
// stores the id and height that describeFont gives, so 9 falls back to font 0 at 12 and 7 keeps
// its 13. Drawing calls must not fail, and readPixels returns false with no surface to read.
TEST(Canvas, StartsWithItsDocumentedStateAndStoresFontChoices) {
  // No device context: the state is kept, nothing is drawn anywhere.
  Canvas canvas(nullptr, nullptr, nullptr);
  EXPECT_EQ(canvas.offset, (Point{0, 0}));
  EXPECT_EQ(canvas.getWindowOrigin(), (Point{0, 0}));
  EXPECT_EQ(canvas.getTextColor(), colorWhite);
  EXPECT_EQ(canvas.getLineColor(), colorWhite);
  EXPECT_EQ(canvas.getFillColor(), colorBlack);
  EXPECT_EQ(canvas.getLineStyle(), kLineSolid);
  EXPECT_EQ(canvas.getLineWidth(), 1);
  canvas.setFont(9, 0, 0);
  EXPECT_EQ(canvas.getFontId(), 0);
  EXPECT_EQ(canvas.getFontSize(), 12);
  canvas.setFont(7, 0, 1);
  EXPECT_EQ(canvas.getFontId(), 7);
  EXPECT_EQ(canvas.getFontSize(), 13);
  canvas.setFillColor(colorRed);
  EXPECT_EQ(canvas.getFillColor(), colorRed);
  canvas.frameRect(Rect{0, 0, 10, 10});
  canvas.drawTextLine("nothing to draw on", Rect{0, 0, 10, 10}, true, kAlignLeft);
  uint32_t pixel = 0;
  EXPECT_FALSE(canvas.readPixels(Rect{0, 0, 1, 1}, &pixel));
}

}  // namespace
