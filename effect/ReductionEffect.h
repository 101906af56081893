// The Brakkel effect: five parameters, five programs, and the reduction processing.
//
// Parameters live in the current program's row: changing one edits that program, and every
// program keeps its edited values for the life of the instance. Values are stored as the
// host sends them, without clamping. Each value is an atomic float (relaxed): the host's
// audio thread reads a row once per block while its user-interface thread may write it.
#pragma once

#include <atomic>

#include "effect/ReductionParameters.h"
#include "effect/ReductionProcessing.h"
#include "host/ExtendedEffect.h"

// The parameter names (mode, bitDepth, ..., kParameterCount) come from ReductionParameters.
class ReductionEffect : public ExtendedEffect, public ReductionParameters {
 public:
  static constexpr int32_t kProgramCount = 5;
  static constexpr int32_t kNameCapacity = 129;
  static constexpr int32_t kMaxNameLength = 64;
  static constexpr int32_t kUniqueId = fourCharCode('Q', 'X', '4', '2');

  // The plug-in's effect: builds its editor, which it owns from then on
  // (ReductionEffectEditor.cpp, the one part of the effect that knows the editor).
  explicit ReductionEffect(HostCallback callback);
  // The same effect with no editor, for hosts that show a panel of their own or none (the LV2
  // DSP library): nothing of the toolkit is linked and the editor flag stays clear.
  struct WithoutEditor {};
  static constexpr WithoutEditor withoutEditor{};
  ReductionEffect(HostCallback callback, WithoutEditor);
  ~ReductionEffect() override;

  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void processAdd(float** inputs, float** outputs, int32_t sampleFrames) override;
  void processReplace(float** inputs, float** outputs, int32_t sampleFrames) override;
  void setProgram(int32_t program) override;
  void setProgramName(char* text) override;
  void getProgramName(char* text) override;
  void getParameterLabel(int32_t index, char* text) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  void deactivate() override;
  void activate() override;
  bool getProgramNameAt(int32_t value, int32_t index, char* text) override;
  int32_t getCategory() override;
  bool getVendorText(char* text) override;
  bool getProductText(char* text) override;
  int32_t getProductVersion() override;
  int32_t onCustomRequest(int32_t index, int32_t value, void* ptr, float opt) override;

  char programNames[kProgramCount][kNameCapacity];
  std::atomic<float> programValues[kProgramCount][kParameterCount];
  ReductionState state;

 private:
  void process(float** inputs, float** outputs, int32_t sampleFrames, bool adding);
};
