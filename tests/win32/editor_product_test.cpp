// The product DLL's editor in real windows under Wine, opened the way a host opens it: the
// panel as the headless golden image shows it (outside the text), open and close again and
// again without leaving windows or GDI objects behind, and a value typed into an entry's
// real edit box read the same under the C run-time's German locale as under the C locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"
#include "gui/Geometry.h"
#include "gui/PngFile.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/win32/GdiObjectCounter.h"
#include "tests/win32/test_windows.h"

namespace {

class ProductEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.load("Brakkel.dll", &error)) << error;
    instance = hostlib::PluginInstance::create(library, host);
    ASSERT_NE(instance, nullptr);
  }
  void TearDown() override {
    if (instance) instance->dispatch(15);
    instance.reset();
    DestroyWindow(hostWindow);
    pumpMessages();
  }
  HWND open() {
    EXPECT_EQ(instance->dispatch(14, 0, 0, hostWindow), 1);
    HWND editor = GetWindow(hostWindow, GW_CHILD);
    UpdateWindow(editor);
    instance->dispatch(19);
    pumpMessages();
    return editor;
  }

  hostlib::Host host;
  hostlib::PluginLibrary library;
  std::unique_ptr<hostlib::PluginInstance> instance;
  HWND hostWindow = makeHostWindow();
};

TEST_F(ProductEditor, AnnouncesItsEditor) {
  EXPECT_EQ(instance->descriptor()->flags, 25);
  EditorRect* rect = nullptr;
  ASSERT_EQ(instance->dispatch(13, 0, 0, &rect), 1);
  EXPECT_EQ(rect->bottom, 214);
  EXPECT_EQ(rect->right, 198);
}

// GDI draws the panel as the headless back-end does, pixel for pixel, except the entries'
// text, which the two rasterise differently: the four entry boxes (outline included) are
// left out; the tolerance is 0 everywhere else.
TEST_F(ProductEditor, ShowsTheHeadlessPictureOutsideTheText) {
  HWND editor = open();
  ASSERT_NE(editor, nullptr);
  Picture shown;
  shown.width = 198;
  shown.height = 214;
  shown.pixels = readWindow(editor, Rect{0, 0, 198, 214});
  writePng((outputDir() + "/editor_program_0_default.png").c_str(), 198, 214, shown.pixels.data());
  compareWithExpected(
      "program_0_default", shown, 0,
      {{25, 71, 65, 83}, {25, 141, 65, 153}, {146, 31, 182, 43}, {106, 31, 142, 43}});
}

TEST_F(ProductEditor, OpenAndCloseAHundredTimesLeaveNothingBehind) {
  GdiObjectCounter gdi;
  ASSERT_TRUE(gdi.works());
  const auto cycle = [&] {
    HWND editor = open();
    EXPECT_NE(editor, nullptr);
    instance->setParameter(1, 0.25f);
    instance->dispatch(19);
    instance->dispatch(15);
  };
  cycle();
  pumpMessages();
  const int before = gdi.count();
  for (int i = 0; i < 100; ++i) cycle();
  pumpMessages();
  EXPECT_EQ(gdi.count(), before);
  EXPECT_EQ(GetWindow(hostWindow, GW_CHILD), nullptr);
}

// A real click on the depth entry opens its edit box; the typed text committed with Return
// sets "Bit Depth" and the host hears of it. With the C run-time in the German locale
// (decimal comma), "3.5" and "3,5" both give 3.5 bits, and the effect's display says "3.5".
TEST_F(ProductEditor, TypedValuesUnderTheGermanLocale) {
  ASSERT_NE(setlocale(LC_ALL, "German_Germany.1252"), nullptr);
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 3.5);
  ASSERT_STREQ(probe, "3,5");
  HWND editor = open();
  ASSERT_NE(editor, nullptr);
  for (const char* typed : {"3.5", "3,5"}) {
    instance->setParameter(1, 0.5f);
    instance->dispatch(19);
    host.clearQueries();
    // The press must be a real one: the entry asks the system whether the button is down.
    POINT entry{44, 76};
    ClientToScreen(editor, &entry);
    SetCursorPos(entry.x, entry.y);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &press[0], sizeof(INPUT));
    pumpMessages();
    SendInput(1, &press[1], sizeof(INPUT));
    pumpMessages();
    HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
    ASSERT_NE(box, nullptr) << typed;
    SetWindowTextA(box, typed);
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(box)) << typed;
    EXPECT_EQ(instance->getParameter(1), 3.5f * 0.041666668f) << typed;
    EXPECT_EQ(host.countOf(0), 1u) << typed;
    EXPECT_EQ(instance->parameterDisplay(1), "3.5") << typed;
  }
  setlocale(LC_ALL, "C");
}

}  // namespace
