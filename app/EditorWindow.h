// The window brakkel-host's editor command opens a plug-in's editor in: a real top-level
// window on Windows (app/EditorWindowWin32.cpp); natively a real X window when a display is
// there (app/EditorWindowX11.cpp) and a virtual one of the headless back-end for snapshots
// (app/EditorWindowHeadless.cpp, which makes the choice).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace app {

struct EditorWindowOptions {
  std::string title;
  // The editor's size from request 13: the window's client area.
  int32_t width = 0;
  int32_t height = 0;
  // Sent as request 61 before the editor opens; -1 sends nothing.
  int32_t knobMode = -1;
  // Wheel turns that reach the host's window go on to the editor as the custom request;
  // false keeps them, as hosts that do not forward the wheel.
  bool forwardWheel = true;
  // When set: the editor's pixels after the first paint and one idle pass are read back
  // (the command writes them as a PNG), and the window closes by itself.
  bool snapshot = false;
  // When set: called on the window's thread about every 50 ms while the editor is open;
  // answering false closes the window as the user would. Where the build has no window
  // to show, the editor is then opened in an invisible one and runs until this says so.
  std::function<bool()> onTick;
};

// Whether this build can show the editor to a user (otherwise only snapshots).
bool editorWindowIsInteractive();

// Opens the editor (request 14), runs it until the window closes or the snapshot is taken,
// and closes it (request 15); the instance stays open. With options.snapshot, `pixels` gets
// the editor's width × height colour words (red lowest), row by row. False with a one-line
// reason.
bool runEditorWindow(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                     std::vector<uint32_t>* pixels, std::string* error);

#if BRAKKEL_X11
// The editor in a top-level X window until the user closes it (or Ctrl+C).
bool runEditorWindowX11(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                        std::string* error);
#endif

}  // namespace app
