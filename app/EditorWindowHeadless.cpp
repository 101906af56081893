// The editor natively: where brakkel-host picks real or virtual windows. A snapshot is
// taken in a virtual window of the headless back-end: opened, painted once, given one idle
// pass, and written to a PNG file from the frame window's surface (the plug-in has its own
// copy of the back-end; the events reach it through its window). Otherwise the editor opens
// in a real X window (app/EditorWindowX11.cpp) when there is a display.
#include <stdlib.h>

#include "app/EditorWindow.h"
#include "gui/PngFile.h"
#include "gui/platform/headless/Headless.h"

namespace app {

namespace {

bool runSnapshot(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                 std::string* error) {
  headless::VirtualWindow parent;
  parent.bounds = Rect{0, 0, options.width, options.height};
  parent.title = options.title;
  if (options.knobMode >= 0) plugin.dispatch(HostRequest::editorSetKnobMode, 0, options.knobMode);
  plugin.dispatch(HostRequest::editorOpen, 0, 0, &parent);
  bool written = false;
  if (parent.children.empty() || parent.children.front()->surface == nullptr) {
    *error = "the editor opened no window in the host's window";
  } else {
    headless::VirtualWindow* window = parent.children.front();
    headless::updateWindow(window);
    plugin.dispatch(HostRequest::editorIdle);
    // A paint the idle pass asked for, as a window system would deliver it.
    headless::updateWindow(window);
    const headless::Surface& pixels = *window->surface;
    written =
        writePng(options.snapshotPath.c_str(), pixels.width(), pixels.height(), pixels.data());
    if (!written) *error = "cannot write " + options.snapshotPath;
  }
  plugin.dispatch(HostRequest::editorClose);
  return written;
}

}  // namespace

bool editorWindowIsInteractive() {
#if BRAKKEL_X11
  const char* display = getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
#else
  return false;
#endif
}

bool runEditorWindow(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                     std::string* error) {
#if BRAKKEL_X11
  if (options.snapshotPath.empty()) return runEditorWindowX11(plugin, options, error);
#endif
  return runSnapshot(plugin, options, error);
}

}  // namespace app
