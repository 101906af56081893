// The GDI back-end under Wine: object hygiene, what a canvas leaves in a device context,
// the fonts it describes, and input and drawing on a real window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/platform/win32/Win32.h"
#include "resources/resource_ids.h"
#include "tests/conformance/gui_printers.h"
#include "tests/win32/GdiObjectCounter.h"

namespace {

TEST(GdiHygiene, TheCounterSeesObjectsComeAndGo) {
  GdiObjectCounter counter;
  ASSERT_TRUE(counter.works());
  const int before = counter.count();
  std::vector<HBRUSH> brushes;
  for (int i = 0; i < 10; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  EXPECT_EQ(counter.count(), before + 10);
  for (HBRUSH b : brushes) DeleteObject(b);
  EXPECT_EQ(counter.count(), before);
}

TEST(GdiHygiene, ThousandsOfCanvasesAndBitmapsLeaveNothingBehind) {
  GdiObjectCounter counter;
  ASSERT_TRUE(counter.works());
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 120, 60);
  // The bitmap first selected into the memory context is kept so it can be put back at the end;
  // GDI will not delete a bitmap that is still selected into a device context.
  HGDIOBJ previous = SelectObject(memory, surface);
  // One of each first, so that anything made once per process (font caches, stock
  // objects) is made before counting.
  auto exercise = [&](int i) {
    {
      // The canvas lives in its own block, so it is destroyed and gives back what it selected
      // before the offscreen canvas and bitmaps of the same round are made.
      Canvas canvas(nullptr, toDeviceContext(memory), nullptr);
      canvas.setLineColor(colorRed);
      canvas.setLineStyle(kLineDotted);
      canvas.setFillColor(makeColor(uint8_t(i), 20, 30));
      canvas.setTextColor(colorYellow);
      // The id runs from 0 to 8 and the style from 0 to 7 across the rounds; with i=10 this asks
      // for font 1, style 2.
      canvas.setFont(i % 9, 0, i % 8);
      canvas.setFont(7);
      canvas.frameRect(Rect{1, 1, 50, 30});
      canvas.fillRect(Rect{1, 1, 50, 30});
      canvas.drawTextLine("Bit Depth", Rect{0, 0, 120, 30}, i % 2 == 0, i % 3);
    }
    OffscreenCanvas offscreen(nullptr, 32, 32, colorBlack);
    Bitmap* strip = new Bitmap(kBitmapKnobStrip);
    // The source point picks one 32-pixel-high frame of the strip; with i=64, 64 % 63 is 1, so the
    // frame starts at y=32.
    strip->drawTransparent(&offscreen, Rect{0, 0, 32, 32}, Point{0, 32 * (i % 63)});
    strip->drawBlended(&offscreen, Rect{0, 0, 32, 32}, Point{0, 0}, 190);
    strip->draw(&offscreen, Rect{0, 0, 32, 32}, Point{0, 64});
    Canvas target(nullptr, toDeviceContext(memory), nullptr);
    offscreen.copyTo(&target, Rect{60, 10, 92, 42}, Point{0, 0});
    // A bitmap made from an id this test calls missing is drawn and released too, so that path is
    // also counted.
    Bitmap* missing = new Bitmap(4242);
    missing->drawTransparent(&target, Rect{0, 0, 10, 10}, Point{0, 0});
    missing->release();
    strip->release();
  };
  exercise(0);
  // Only the 3000 rounds after the first are counted, so a leak of even one object per round shows
  // as a difference of thousands.
  const int before = counter.count();
  for (int i = 1; i <= 3000; ++i) {
    exercise(i);
  }
  EXPECT_EQ(counter.count(), before);
  SelectObject(memory, previous);
  DeleteObject(surface);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(GdiCanvas, PutsBackWhatItFoundAndNeverHoldsADeletedObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN ownPen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
  HBRUSH ownBrush = CreateSolidBrush(RGB(8, 8, 8));
  HFONT ownFont = CreateFontA(-10, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SelectObject(dc, ownPen);
  SelectObject(dc, ownBrush);
  SelectObject(dc, ownFont);
  // The context starts opaque so that the canvas's switch to transparent on construction can be
  // seen.
  SetBkMode(dc, OPAQUE);
  {
    Canvas canvas(nullptr, toDeviceContext(dc), nullptr);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // GetObjectType answers 0 for a deleted handle, so this fails whenever a setter deletes its
    // old pen, brush or font while it is still selected.
    const auto selectedAreAlive = [&] {
      for (const UINT kind : {UINT(OBJ_PEN), UINT(OBJ_BRUSH), UINT(OBJ_FONT)}) {
        HGDIOBJ current = GetCurrentObject(dc, kind);
        EXPECT_EQ(GetObjectType(current), DWORD(kind));
      }
    };
    // The canvas puts its own pen and brush in the context as soon as it is made.
    EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), ownPen);
    EXPECT_NE(GetCurrentObject(dc, OBJ_BRUSH), ownBrush);
    // No font until setFont.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), ownFont);
    for (int i = 0; i < 5; ++i) {
      canvas.setLineColor(makeColor(uint8_t(i), 0, 0));
      selectedAreAlive();
      canvas.setLineStyle(i % 2);
      selectedAreAlive();
      canvas.setFillColor(makeColor(0, uint8_t(i), 0));
      selectedAreAlive();
      // The fill colour also becomes the background colour; with i=3 that is RGB(0,3,0).
      EXPECT_EQ(GetBkColor(dc), RGB(0, i, 0));
      canvas.setFont(i);
      selectedAreAlive();
      canvas.setTextColor(colorCyan);
      EXPECT_EQ(GetTextColor(dc), RGB(0, 255, 255));
      canvas.drawTextLine("x", Rect{0, 0, 10, 10}, true, 0);
      EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    }
  }
  // Once the canvas is gone, the pen, brush and font it found are selected again, so the test's
  // own objects are free to be deleted below.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), ownPen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), ownBrush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), ownFont);
  // The text colour set through the canvas stays in the device context.
  EXPECT_EQ(GetTextColor(dc), RGB(0, 255, 255));
  DeleteDC(dc);
  // A nonzero answer means the object was still alive and no longer selected, so the canvas
  // neither deleted it nor left it in use.
  EXPECT_NE(DeleteObject(ownPen), 0);
  EXPECT_NE(DeleteObject(ownBrush), 0);
  EXPECT_NE(DeleteObject(ownFont), 0);
}

// Each row gives the id, size and style passed to setFont and the LOGFONT fields the selected font
// must then have. A size of 0 keeps the id's own height: id 9 gives -12. Size 20 on id 0 gives
// -20, and style 6 on id 2 gives italic and underline.
TEST(GdiCanvas, DescribesFontsAsTheTableSays) {
  HDC dc = CreateCompatibleDC(nullptr);
  Canvas canvas(nullptr, toDeviceContext(dc), nullptr);
  const struct {
    int32_t id, size, style;
    LONG height, weight;
    BYTE italic, underline, family;
    const char* face;
  } cases[] = {
      {9, 0, 0, -12, 700, 0, 0, FF_SWISS | VARIABLE_PITCH, "Arial"},
      {7, 0, 1, -13, 700, 0, 0, FF_DECORATIVE, "Symbol"},
      {0, 20, 0, -20, 700, 0, 0, FF_SWISS | VARIABLE_PITCH, "Arial"},
      {2, 0, 6, -14, 400, 1, 1, FF_SWISS | VARIABLE_PITCH, "Arial"},
      {6, 0, 0, -9, 400, 0, 0, FF_SWISS | VARIABLE_PITCH, "Arial"},
  };
  for (const auto& c : cases) {
    canvas.setFont(c.id, c.size, c.style);
    LOGFONTA font{};
    ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfHeight, c.height) << c.id;
    EXPECT_EQ(font.lfWeight, c.weight) << c.id;
    EXPECT_EQ(font.lfItalic, c.italic) << c.id;
    EXPECT_EQ(font.lfUnderline, c.underline) << c.id;
    EXPECT_EQ(font.lfPitchAndFamily, c.family) << c.id;
    EXPECT_STREQ(font.lfFaceName, c.face) << c.id;
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(font.lfOutPrecision, OUT_STRING_PRECIS);
    EXPECT_EQ(font.lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_EQ(font.lfQuality, DEFAULT_QUALITY);
  }
}

// A plain top-level window at a known place on the (virtual) screen, shared by the suite:
// Wine without a window manager takes seconds to destroy one.
class WindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The window's top-left corner at screen point (100,120) is the origin the mouse tests expect.
    window_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "gui test", WS_POPUP | WS_VISIBLE, 100, 120,
                              200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(window_);
    // Keyboard input goes to the foreground window.
    SetForegroundWindow(window_);
    pump();
  }
  static void TearDownTestSuite() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
  }
  // Each test stops at once if the shared window could not be made.
  void SetUp() override { ASSERT_NE(window_, nullptr); }
  // Every queued message is dispatched, so input sent with SendInput and any focus change take
  // effect before the state is read.
  static void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  static INPUT key(WORD code, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = WORD(MapVirtualKeyA(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
  }
  // No move flag is set, so the button event acts at the cursor's current position.
  static INPUT button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
  }
  static HWND window_;
};
HWND WindowFixture::window_ = nullptr;

// With the window origin at (100,120), screen point (150,170) gives (50,70), and (60,90), above
// and left of the window, gives (-40,-30).
TEST_F(WindowFixture, MouseLocationIsRelativeToTheWindow) {
  HDC dc = GetDC(window_);
  Canvas canvas(nullptr, toDeviceContext(dc), toWindowHandle(window_));
  EXPECT_EQ(canvas.getWindowOrigin(), (Point{100, 120}));
  for (const POINT screen : {POINT{150, 170}, POINT{100, 120}, POINT{60, 90}}) {
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    Point where{};
    canvas.mouseLocation(where);
    EXPECT_EQ(where, (Point{screen.x - 100, screen.y - 120}));
  }
  ReleaseDC(window_, dc);
}

TEST_F(WindowFixture, MouseStateReadsButtonsAndKeysDownNow) {
  HDC dc = GetDC(window_);
  Canvas canvas(nullptr, toDeviceContext(dc), toWindowHandle(window_));
  SetCursorPos(150, 170);
  // The press first: the window it lands on takes the focus, and Wine then brings its key
  // state in line with the display's, which would drop a key sent before.
  INPUT press = button(MOUSEEVENTF_LEFTDOWN);
  ASSERT_EQ(SendInput(1, &press, sizeof(INPUT)), 1u);
  pump();
  INPUT control = key(VK_CONTROL, true);
  ASSERT_EQ(SendInput(1, &control, sizeof(INPUT)), 1u);
  pump();
  // The left button and Control are both held, so both flags must be set together.
  EXPECT_EQ(canvas.mouseState(), kMouseLeft | kMouseControl);
  // Both releases go in one SendInput call, the key first, so that afterwards nothing is left
  // down.
  INPUT up[2] = {key(VK_CONTROL, false), button(MOUSEEVENTF_LEFTUP)};
  ASSERT_EQ(SendInput(2, up, sizeof(INPUT)), 2u);
  pump();
  EXPECT_EQ(canvas.mouseState(), 0);
  ReleaseDC(window_, dc);
}

TEST_F(WindowFixture, DrawsOnAWindowDeviceContext) {
  HDC dc = GetDC(window_);
  {
    Canvas canvas(nullptr, toDeviceContext(dc), toWindowHandle(window_));
    canvas.setFillColor(colorBlack);
    // The black rectangle reaches past every side of the 40 by 40 area read back below, so each
    // pixel outside the small square has a known colour.
    canvas.fillRect(Rect{-1, -1, 40, 40});
    canvas.setFillColor(colorRed);
    canvas.setLineColor(colorYellow);
    canvas.fillRect(Rect{10, 10, 20, 20});
    canvas.frameRect(Rect{10, 10, 20, 20});
    std::vector<uint32_t> pixels(40 * 40);
    ASSERT_TRUE(canvas.readPixels(Rect{0, 0, 40, 40}, pixels.data()));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The square covers both of its edges: x runs from 10 to 20 inclusive, 11 pixels, and the
        // frame is the one-pixel ring on those edges.
        const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
        const bool border = inside && (x == 10 || x == 20 || y == 10 || y == 20);
        const Color expected = border ? colorYellow : inside ? colorRed : colorBlack;
        // Pixels are stored row by row, 40 to a row, so (x=5, y=2) is at index 85.
        EXPECT_EQ(Color::fromWord(pixels[size_t(y) * 40 + size_t(x)]), expected) << x << "," << y;
      }
    }
  }
  ReleaseDC(window_, dc);
}

}  // namespace
