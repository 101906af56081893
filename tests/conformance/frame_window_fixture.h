// A frame in a host window of its own, with the background and two filled views, on this
// build's back-end: the fixture of the frame-window suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/conformance/frame_probes.h"
#include "tests/conformance/frame_window_driver.h"

constexpr Rect kEditorSize{0, 0, 198, 214};

class FrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = driver.makeParent();
    ASSERT_NE(parent, nullptr);
    frame = std::make_unique<Frame>(kEditorSize, parent, nullptr);
    window = frame->getWindow();
    ASSERT_NE(window, nullptr);
    Bitmap* bitmap = new Bitmap(kBitmapBackground);
    frame->setBackground(bitmap);
    bitmap->release();
    left = add("left", Rect{10, 10, 60, 60}, colorRed);
    right = add("right", Rect{100, 100, 150, 150}, colorBlue);
    log.take();
  }
  void TearDown() override {
    frame.reset();
    if (parent != nullptr) driver.destroyParent(parent);
  }
  ProbeView* add(const char* name, const Rect& r, Color fill) {
    auto* view = new ProbeView(name, r, &log);
    view->filled = true;
    view->fill = fill;
    frame->addView(view);
    return view;
  }

  FrameWindowDriver& driver = frameWindowDriver();
  CallLog log;
  WindowHandle parent = nullptr;
  std::unique_ptr<Frame> frame;
  WindowHandle window = nullptr;
  ProbeView* left = nullptr;
  ProbeView* right = nullptr;
};
