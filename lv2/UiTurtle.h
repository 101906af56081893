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

// Turtle statements (with their own prefixes) for the end of manifest.ttl.
std::string uiManifest();

}  // namespace brakkellv2
