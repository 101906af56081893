// What the LV2 UI needs of the window system beyond the editor's own back-end: the host's
// parent window in the back-end's terms, the editor's window in the host's terms, and the
// handling of pending window events from the host's idle calls. One implementation per
// back-end the UI library is built with (real X11 windows for hosts, virtual windows for
// tests). User-interface thread.
#pragma once

#include "gui/Canvas.h"

namespace brakkellv2 {

// The host's ui:parent as the window the editor opens in; null when it is unusable.
WindowHandle parentFromHost(void* parent);
// The editor's frame window as the widget the host embeds (an X window id for X11).
void* widgetForHost(WindowHandle frameWindow);
// Hands every pending window-system event of this module's windows to its window.
void handleWindowEvents();

}  // namespace brakkellv2
