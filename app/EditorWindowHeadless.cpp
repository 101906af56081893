// The editor natively: where brakkel-host picks real or virtual windows. A snapshot is
// taken in a virtual window of the headless back-end: opened, painted once, given one idle
// pass, and its pixels read from the frame window's surface (the plug-in has its own copy
// of the back-end; the events reach it through its window). Otherwise the editor opens in a
// real X window (app/EditorWindowX11.cpp) when there is a display.
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "app/EditorWindow.h"
#include "gui/platform/headless/Headless.h"

namespace app {

namespace {

bool runSnapshot(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                 std::vector<uint32_t>* pixels, std::string* error) {
  headless::VirtualWindow parent;
  parent.bounds = Rect{0, 0, options.width, options.height};
  parent.title = options.title;
  if (options.knobMode >= 0) plugin.dispatch(HostRequest::editorSetKnobMode, 0, options.knobMode);
  plugin.dispatch(HostRequest::editorOpen, 0, 0, &parent);
  if (options.onTick && !options.snapshot) {
    // Nothing to show: the editor runs unseen, idle calls and ticks every 50 ms.
    while (options.onTick()) {
      plugin.dispatch(HostRequest::editorIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    plugin.dispatch(HostRequest::editorClose);
    return true;
  }
  bool taken = false;
  if (parent.children.empty() || parent.children.front()->surface == nullptr) {
    *error = "the editor opened no window in the host's window";
  } else {
    headless::VirtualWindow* window = parent.children.front();
    headless::updateWindow(window);
    plugin.dispatch(HostRequest::editorIdle);
    // A paint the idle pass asked for, as a window system would deliver it.
    headless::updateWindow(window);
    const headless::Surface& surface = *window->surface;
    if (surface.width() != options.width || surface.height() != options.height) {
      *error = "the editor's window is " + std::to_string(surface.width()) + " x " +
               std::to_string(surface.height()) + ", not the size it announced";
    } else {
      pixels->assign(surface.data(),
                     surface.data() + static_cast<size_t>(surface.width()) * surface.height());
      taken = true;
    }
  }
  plugin.dispatch(HostRequest::editorClose);
  return taken;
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
                     std::vector<uint32_t>* pixels, std::string* error) {
#if BRAKKEL_X11
  if (!options.snapshot && editorWindowIsInteractive()) {
    return runEditorWindowX11(plugin, options, error);
  }
#endif
  return runSnapshot(plugin, options, pixels, error);
}

}  // namespace app
