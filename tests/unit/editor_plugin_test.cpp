// The frame test plug-in loaded natively the way a host loads it: the editor's size, then
// the editor opened in a virtual window of the host's, painted, idled and closed. The
// library has its own copy of the toolkit; the events reach it through the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/hostlib/HostLibrary.h"
#include "gui/platform/headless/Headless.h"
#include "tests/conformance/gui_printers.h"
#include "tests/plugin/PlainViewsEditor.h"

namespace {

TEST(PluginEditor, OpensPaintsIdlesAndClosesInAVirtualHostWindow) {
  hostlib::PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.load("frame-test-plugin.so", &error)) << error;
  hostlib::Host host;
  auto effect = hostlib::PluginInstance::create(library, host);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->descriptor()->flags & kFlagHasEditor, kFlagHasEditor);
  EditorRect* rect = nullptr;
  ASSERT_EQ(effect->dispatch(13, 0, 0, &rect), 1);
  EXPECT_EQ(rect->bottom, 214);
  EXPECT_EQ(rect->right, 198);

  headless::VirtualWindow parent;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(effect->dispatch(14, 0, 0, &parent), 1);
    ASSERT_EQ(parent.children.size(), 1u);
    headless::VirtualWindow* editor = parent.children.front();
    EXPECT_EQ(editor->title, "Window");
    EXPECT_EQ(editor->className.substr(0, 6), "Plugin");
    EXPECT_EQ(editor->className.size(), 14u);
    ASSERT_TRUE(headless::updateWindow(editor));
    for (int i = 0; i < 3; ++i) {
      const Rect& box = PlainViewsEditor::kBoxes[i];
      EXPECT_EQ(editor->surface->colorAt(box.left + 5, box.top + 5), PlainViewsEditor::kColours[i]);
    }
    EXPECT_NE(editor->surface->colorAt(5, 5), (Color{240, 240, 240, 0}));  // the background
    EXPECT_EQ(effect->dispatch(19), 0);
    EXPECT_EQ(effect->dispatch(15), 0);
    EXPECT_TRUE(parent.children.empty());
  }
}

}  // namespace
