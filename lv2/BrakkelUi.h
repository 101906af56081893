// Brakkel's own panel as an LV2 UI (brakkel.lv2/brakkel_ui.so, a ui:X11UI).
//
// Each UI instance holds a model of the effect with the effect's own editor, opened in the
// host's window (ui:parent, required). Port values the host reports (port_event) are read as
// the plug-in reads them (PortValues: within the port's range) and reach the model as the
// host's parameter calls reach a plug-in, so the panel shows them exactly as the editor shows
// any parameter change. What the user does in the panel reaches the model
// as it reaches the plug-in in any host; the model's host, this adapter, writes it to the
// plug-in's control port in that port's unit (write_function) and turns the editor's
// gestures into ui:touch begin/end when the host offers touch. The host's idle calls
// (ui:idleInterface) handle the window's events and run the editor's idle work.
//
// Threads: every entry is the host's user-interface thread, as LV2 requires.
#pragma once

#include <lv2/ui/ui.h>
#include <stdint.h>

namespace brakkellv2 {

// The descriptor the UI library exports as its only UI.
const LV2UI_Descriptor* uiDescriptor();

// What the port of parameter `index` takes for the normalised value the panel's model
// holds: the mode number 1..4 and the hold length 1..65 as whole numbers, bits and percent
// unrounded, so that the processing runs with the value the panel shows and not a rounded
// one.
float portValueFromNormalised(int32_t index, float normalised);

}  // namespace brakkellv2
