// The manifest lines that declare Brakkel's LV2 UI: its URI, type, library, the features
// it needs and offers, and the link from the plug-in to it. Written into manifest.ttl by the
// bundle writer, so every host that discovers the plug-in also finds its panel.
#pragma once

#include <string>

namespace brakkellv2 {

// Ours, beside the plug-in's URI.
constexpr const char kUiUri[] = "urn:corvalent-quillwork:brakkel:ui";
// The UI library, in the bundle beside the plug-in's.
constexpr const char kUiBinary[] = "brakkel_ui.so";

// Turtle statements (with their own prefixes) declaring the UI.
std::string uiDeclaration();
// What manifest.ttl gets: the declaration where the build makes the UI library (X11 is
// there; BRAKKEL_LV2_UI), nothing otherwise, so no host looks for a library that is not there.
std::string uiManifest();

}  // namespace brakkellv2
