// The editor natively: opened in a virtual window of the headless back-end, painted once,
// given one idle pass, and written to a PNG file from the frame window's surface. The
// plug-in has its own copy of the back-end; the events reach it through its window.
#include <chrono>
#include <thread>

#include "app/EditorWindow.h"
#include "gui/PngFile.h"
#include "gui/platform/headless/Headless.h"

namespace app {

bool editorWindowIsInteractive() { return false; }

bool runEditorWindow(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                     std::string* error) {
  headless::VirtualWindow parent;
  parent.bounds = Rect{0, 0, options.width, options.height};
  parent.title = options.title;
  if (options.knobMode >= 0) plugin.dispatch(HostRequest::editorSetKnobMode, 0, options.knobMode);
  plugin.dispatch(HostRequest::editorOpen, 0, 0, &parent);
  if (options.onTick && options.snapshotPath.empty()) {
    // Nothing to show: the editor runs unseen, idle calls and ticks every 50 ms.
    while (options.onTick()) {
      plugin.dispatch(HostRequest::editorIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    plugin.dispatch(HostRequest::editorClose);
    return true;
  }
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

}  // namespace app
