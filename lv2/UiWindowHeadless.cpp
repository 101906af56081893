// The UI over virtual windows, for tests: the host's parent is a headless::VirtualWindow,
// and events reach windows when the test sends them, so there is nothing to pump.
#include "lv2/UiWindow.h"

namespace brakkellv2 {

WindowHandle parentFromHost(void* parent) { return parent; }

void* widgetForHost(WindowHandle frameWindow) { return frameWindow; }

void handleWindowEvents() {}

}  // namespace brakkellv2
