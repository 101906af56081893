// The controls in real windows under Wine: the text entry's box is a real "EDIT" child,
// subclassed, in the entry's font and the frame's colours as the screen shows them, read
// back through GetWindowTextA; and an editor holding one control of each kind leaves no USER
// or GDI object behind after 200 cycles with a text entry typed into and committed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "gui/Frame.h"
#include "gui/platform/win32/Win32.h"
#include "host/ExtendedEffect.h"
#include "tests/plugin/ControlsTestEditor.h"
#include "tests/win32/GdiObjectCounter.h"
#include "tests/win32/test_windows.h"

namespace {

class QuietEffect : public ExtendedEffect {
 public:
  QuietEffect()
      : ExtendedEffect([](PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) { return 0; },
                       1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

void mouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(INPUT));
}

class ControlsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host = makeHostWindow();
    editor = new ControlsTestEditor(&effect);
    openEditor();
  }
  void TearDown() override {
    editor->close();
    DestroyWindow(host);
    pumpMessages();
  }
  void openEditor() {
    editor->open(host);
    UpdateWindow(frameWindow());
    pumpMessages();
  }
  HWND frameWindow() const { return toHwnd(editor->frame->getWindow()); }
  // A real press on the frame, held while the frame handles it (the entry reads the
  // button's physical state), then released.
  void click(Point at) {
    POINT screen{at.x, at.y};
    ClientToScreen(frameWindow(), &screen);
    SetCursorPos(screen.x, screen.y);
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    pumpMessages();
    mouseButton(MOUSEEVENTF_LEFTUP);
    pumpMessages();
  }
  HWND openEntry() {
    const Rect e = ControlsTestEditor::kEntry;
    click(Point{(e.left + e.right) / 2, (e.top + e.bottom) / 2});
    return toHwnd(editor->entry->getEditWindow());
  }
  std::string entryText() {
    char text[256];
    editor->entry->getText(text);
    return text;
  }

  QuietEffect effect;
  ControlsTestEditor* editor = nullptr;  // the effect's
  HWND host = nullptr;
};

TEST_F(ControlsWindow, TheEntryOpensARealEditBoxInItsFontWithEverythingSelected) {
  HWND box = openEntry();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(IsWindow(box));
  EXPECT_EQ(classNameOf(box), "Edit");
  EXPECT_EQ(GetParent(box), frameWindow());
  EXPECT_EQ(GetFocus(), box);
  EXPECT_EQ(editor->frame->getFocusView(), editor->entry);
  const LONG style = GetWindowLongA(box, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL),
            WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
  EXPECT_EQ(style & (ES_CENTER | ES_RIGHT), ES_CENTER);
  RECT r{};
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, frameWindow(), reinterpret_cast<POINT*>(&r), 2);
  const Rect e = ControlsTestEditor::kEntry;
  EXPECT_EQ(r.left, e.left);
  EXPECT_EQ(r.top, e.top);
  EXPECT_EQ(r.right, e.right + 1);
  EXPECT_EQ(r.bottom, e.bottom + 1);

  char text[64] = {};
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "0.50");
  DWORD start = 1;
  DWORD end = 0;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(SendMessageA(box, EM_GETMARGINS, 0, 0), 0);

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA described{};
  ASSERT_NE(GetObjectA(font, sizeof described, &described), 0);
  EXPECT_EQ(described.lfHeight, -kFontSizes[3]);
  EXPECT_EQ(described.lfWeight, 400);
  EXPECT_STREQ(described.lfFaceName, kFontFaces[3]);
  EXPECT_EQ(described.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);

  // Subclassed: the box's procedure is no longer the class's.
  WNDCLASSA editClass{};
  ASSERT_NE(GetClassInfoA(nullptr, "EDIT", &editClass), 0);
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_WNDPROC)), editClass.lpfnWndProc);
}

TEST_F(ControlsWindow, TheOpenBoxShowsTheEntrysColoursOnTheScreen) {
  HWND box = openEntry();
  ASSERT_NE(box, nullptr);
  // Typed over the selection, so that the text shows in the entry's colour rather than the
  // selection's.
  for (char ch : std::string("88.88")) SendMessageA(box, WM_CHAR, WPARAM(ch), 1);
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  pumpMessages();
  RECT r{};
  GetWindowRect(box, &r);
  HDC screen = GetDC(nullptr);
  int fill = 0;
  int text = 0;
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      const COLORREF c = GetPixel(screen, x, y);
      fill += c == RGB(0, 15, 67) ? 1 : 0;
      text += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 100 ? 1 : 0;
    }
  }
  ReleaseDC(nullptr, screen);
  const int area = int((r.right - r.left) * (r.bottom - r.top));
  EXPECT_GT(fill, area / 2) << "the entry's fill colour behind the text";
  EXPECT_GT(text, 10) << "the entry's text colour";
}

TEST_F(ControlsWindow, ReturnAndFocusLossCommitWhatWasTyped) {
  struct Case {
    const char* name;
    std::string typed;
    bool returnKey;  // else the focus goes to the host window
    std::string committed;
    int told;
  };
  const Case cases[] = {
      {"return", "42", true, "42", 1},
      {"return without a change", "", true, "0.50", 0},
      {"focus loss", "7.5", false, "7.5", 1},
      {"more than 254 bytes", std::string(300, '9'), true, std::string(254, '9'), 1},
  };
  GdiObjectCounter gdi;
  ASSERT_TRUE(gdi.works());
  for (const Case& c : cases) {
    editor->entry->setText("0.50");
    const int gdiBefore = gdi.count();
    const int windowsBefore = countWindows();
    HWND box = openEntry();
    ASSERT_NE(box, nullptr) << c.name;
    const int toldBefore = editor->notifications;
    for (char ch : c.typed) SendMessageA(box, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
    if (c.returnKey) {
      SendMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
    } else {
      SetFocus(host);
    }
    pumpMessages();
    EXPECT_FALSE(IsWindow(box)) << c.name;
    EXPECT_FALSE(editor->entry->isOpen()) << c.name;
    EXPECT_EQ(editor->frame->getFocusView(), nullptr) << c.name;
    EXPECT_EQ(editor->notifications - toldBefore, c.told) << c.name;
    EXPECT_EQ(entryText(), c.committed) << c.name;
    // Box, font and brush are gone.
    EXPECT_EQ(gdi.count(), gdiBefore) << c.name;
    EXPECT_EQ(countWindows(), windowsBefore) << c.name;
  }
}

TEST_F(ControlsWindow, APressElsewhereCommitsAndTheAboutScreenOpensAndCloses) {
  HWND box = openEntry();
  ASSERT_NE(box, nullptr);
  SendMessageA(box, WM_CHAR, '3', 1);
  const int toldBefore = editor->notifications;
  // The about screen's hot area: the entry commits first, then the screen opens.
  click(Point{150, 15});
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(entryText(), "3");
  EXPECT_EQ(editor->about->getValue(), 1.0f);
  EXPECT_EQ(editor->frame->getModalView(), editor->about);
  EXPECT_EQ(editor->notifications - toldBefore, 2);
  // Anywhere on the picture closes it.
  click(Point{20, 200});
  EXPECT_EQ(editor->about->getValue(), 0.0f);
  EXPECT_EQ(editor->frame->getModalView(), nullptr);
  EXPECT_EQ(editor->notifications - toldBefore, 3);
}

TEST_F(ControlsWindow, TwoHundredCyclesWithATypedEntryLeaveNoObjectBehind) {
  GdiObjectCounter gdi;
  ASSERT_TRUE(gdi.works());
  const auto cycle = [&] {
    HWND box = openEntry();
    SendMessageA(box, WM_CHAR, '5', 1);
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
    editor->idle();
    editor->close();
    pumpMessages();
    openEditor();
  };
  // Once first, so that anything made once per process exists before counting.
  cycle();
  const int gdiBefore = gdi.count();
  const int windowsBefore = countWindows();
  const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  const int toldBefore = editor->notifications;
  for (int i = 0; i < 200; ++i) cycle();
  EXPECT_EQ(editor->notifications - toldBefore, 200);
  EXPECT_EQ(gdi.count(), gdiBefore);
  EXPECT_EQ(countWindows(), windowsBefore);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore);
}

}  // namespace
