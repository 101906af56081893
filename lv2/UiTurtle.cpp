#include "lv2/UiTurtle.h"

#include "lv2/BrakkelLv2.h"

namespace brakkellv2 {

// ui:parent is required: the panel is a child window and has nowhere else to go. The idle
// interface is both a feature the UI needs (hosts drive the window's events through it) and
// the extension data it answers. noUserResize and resize are asked for, not required: the
// panel keeps its size whatever the host does.
std::string uiDeclaration() {
  std::string t =
      "\n@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
      "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n\n";
  t += std::string("<") + kPluginUri + ">\n\tui:ui <" + kUiUri + "> .\n\n";
  t += std::string("<") + kUiUri + ">\n\ta ui:X11UI ;\n\tui:binary <" + kUiBinary + "> ;\n";
  t += "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n";
  t += "\tlv2:optionalFeature ui:resize , ui:noUserResize , ui:touch ;\n";
  t += "\tlv2:extensionData ui:idleInterface .\n";
  return t;
}

std::string uiManifest() {
#if BRAKKEL_LV2_UI
  return uiDeclaration();
#else
  return std::string();
#endif
}

}  // namespace brakkellv2
