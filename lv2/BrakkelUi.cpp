#include "lv2/BrakkelUi.h"

#include <math.h>
#include <string.h>

#include <new>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "effect/ReductionProcessing.h"
#include "gui/Frame.h"
#include "lv2/BrakkelLv2.h"
#include "lv2/UiTurtle.h"

namespace brakkellv2 {

float portValueFromNormalised(int32_t index, float normalised) {
  const double v = normalised;
  switch (index) {
    case ReductionEffect::mode: return static_cast<float>(modeIndexOf(normalised) + 1);
    case ReductionEffect::bitDepth: return static_cast<float>(v * 24.0);
    case ReductionEffect::sampleDivider: return static_cast<float>(holdLengthOf(normalised));
    default: return static_cast<float>(v * 100.0);
  }
}

namespace {

struct Panel;

int32_t BRAKKEL_CDECL answerModelQuery(PluginDescriptor* descriptor, int32_t code, int32_t index,
                                       int32_t value, void* ptr, float opt);

// The effect inside the UI: the panel's model, whose host is this adapter.
struct ModelEffect final : ReductionEffect {
  explicit ModelEffect(Panel* owner) : ReductionEffect(answerModelQuery), panel(owner) {}
  Panel* const panel;
};

// One open UI.
struct Panel {
  explicit Panel(LV2UI_Write_Function writeFunction, LV2UI_Controller hostController)
      : model(this), ports(model), write(writeFunction), controller(hostController) {
    for (float& v : portValues) v = NAN;
  }

  // A user change, reported by the model's editor: written to the port in its unit.
  void userChanged(int32_t index, float normalised) {
    if (index < 0 || index >= ReductionEffect::kParameterCount || write == nullptr) return;
    float value = portValueFromNormalised(index, normalised);
    portValues[index] = value;
    write(controller, firstControl + static_cast<uint32_t>(index), sizeof value, 0, &value);
  }

  void gesture(int32_t index, bool begins) {
    if (touch == nullptr || index < 0 || index >= ReductionEffect::kParameterCount) return;
    touch->touch(touch->handle, firstControl + static_cast<uint32_t>(index), begins);
  }

  // A port value from the host. The value the port already has (the echo of the user's own
  // write, or the host repeating itself) changes nothing: the model holds it already, and
  // taking the port's rounded value back would move a control the user is dragging.
  void portChanged(int32_t index, float value) {
    if (value == portValues[index]) return;
    portValues[index] = value;
    model.setParameter(index, ports.normalised(index, value));
  }

  ModelEffect model;
  // The plug-in's own reading of port values, so the panel shows what it processes.
  const PortValues ports;
  LV2UI_Write_Function write;
  LV2UI_Controller controller;
  const LV2UI_Touch* touch = nullptr;
  // Each control port's value as the host last heard it from us or told us; NaN before.
  float portValues[ReductionEffect::kParameterCount];
};

int32_t BRAKKEL_CDECL answerModelQuery(PluginDescriptor* descriptor, int32_t code, int32_t index,
                                       int32_t, void*, float opt) {
  if (descriptor == nullptr) return 0;
  auto* model = static_cast<ModelEffect*>(static_cast<EffectBase*>(descriptor->effect));
  switch (code) {
    case HostQuery::parameterChanged: model->panel->userChanged(index, opt); return 1;
    case HostQuery::gestureBegin: model->panel->gesture(index, true); return 1;
    case HostQuery::gestureEnd: model->panel->gesture(index, false); return 1;
    default: return 0;
  }
}

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
  if (features == nullptr) return nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    if ((*f)->URI != nullptr && strcmp((*f)->URI, uri) == 0) return (*f)->data;
  }
  return nullptr;
}

// Without a parent window there is nowhere to put the panel: null, as the LV2 UI rules
// want for a missing required feature.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  if (widget != nullptr) *widget = nullptr;
  if (pluginUri != nullptr && strcmp(pluginUri, kPluginUri) != 0) return nullptr;
  // An X window id (virtual windows in tests): the back-end tells them apart.
  void* const parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
  if (parent == nullptr) return nullptr;

  Panel* panel = new (std::nothrow) Panel(write, controller);
  if (panel == nullptr) return nullptr;
  panel->touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
  if (panel->touch != nullptr && panel->touch->touch == nullptr) panel->touch = nullptr;
  ReductionEffect& model = panel->model;
  // The effect may come without its editor; the UI then makes one for it.
  if (model.editor == nullptr) new (std::nothrow) ReductionEditor(&model);
  auto* editor = dynamic_cast<ReductionEditor*>(model.editor);
  if (editor == nullptr || editor->open(parent) == 0 || editor->frame == nullptr ||
      editor->frame->getWindow() == nullptr) {
    delete panel;
    return nullptr;
  }

  EditorRect* size = nullptr;
  editor->getRect(&size);
  const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
  if (resize != nullptr && resize->ui_resize != nullptr && size != nullptr) {
    resize->ui_resize(resize->handle, size->right - size->left, size->bottom - size->top);
  }
  if (widget != nullptr) *widget = editor->frame->getWindow();
  return panel;
}

// The editor closes with the model (an entry still open for typing commits first, and that
// value still reaches the host).
void cleanup(LV2UI_Handle handle) {
  Panel* panel = static_cast<Panel*>(handle);
  if (panel == nullptr) return;
  if (panel->model.editor != nullptr) panel->model.editor->close();
  delete panel;
}

// Only floats for the control ports are understood; anything else is ignored.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
               const void* buffer) {
  Panel* panel = static_cast<Panel*>(handle);
  if (panel == nullptr || format != 0 || buffer == nullptr || bufferSize != sizeof(float)) return;
  // The parameters' ports only: the bypass switch has no control in the panel.
  if (port < firstControl || port >= firstControl + ReductionEffect::kParameterCount) return;
  float value;
  memcpy(&value, buffer, sizeof value);
  panel->portChanged(static_cast<int32_t>(port - firstControl), value);
}

// The host's idle call: the editor's idle work, which handles the window's events and draws
// what changed. 0: the UI stays.
int idle(LV2UI_Handle handle) {
  Panel* panel = static_cast<Panel*>(handle);
  if (panel == nullptr) return 0;
  if (panel->model.editor != nullptr) panel->model.editor->idle();
  return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
  if (uri != nullptr && strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  return nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

const LV2UI_Descriptor* uiDescriptor() { return &kUiDescriptor; }

}  // namespace brakkellv2
