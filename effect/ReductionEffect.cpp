#include "effect/ReductionEffect.h"

#include <stdio.h>
#include <string.h>

#include "effect/FloatingPointGuard.h"
#include "host/DecimalText.h"
#include "host/EditorBase.h"
#include "host/Numeric.h"

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

struct BuiltInProgram {
  const char* name;
  float values[ReductionEffect::kParameterCount];  // mode, depth, divider, mix, output
};

// 0.3333333f is the float just below 1/3, not the one nearest to it.
const BuiltInProgram kBuiltInPrograms[ReductionEffect::kProgramCount] = {
    {"Default", {0.0f, 0.5f, 0.0f, 1.0f, 1.0f}},
    {"80s Atmo", {0.666667f, 0.3333333f, 0.147428f, 1.0f, 1.0f}},
    {"LoFi", {0.0f, 0.3333333f, 0.30322f, 1.0f, 1.0f}},
    {"Artefacts", {0.3333333f, 0.16667f, 0.30525f, 1.0f, 1.0f}},
    {"Imperial Code", {0.0f, 0.5f, 0.734944f, 1.0f, 1.0f}},
};

const char* const kParameterNames[ReductionEffect::kParameterCount] = {
    "Mode", "Bit Depth", "Sample Divider", "Mix Level", "Output Level"};
const char* const kParameterLabels[ReductionEffect::kParameterCount] = {"", "bits", "", "%",
                                                                        "%"};
const char* const kModeTexts[4] = {"I", "II", "III", "IV"};

// The longest text the effect writes is 64 characters and a terminator.
constexpr size_t kTextCapacity = 65;

bool isParameter(int32_t index) {
  return index >= 0 && index < ReductionEffect::kParameterCount;
}

// Values are stored as the host sends them; the processing works from these limits, where
// the formulas would otherwise give NaN or infinities. NaN counts as 0. "Bit Depth" stays
// within +-5 (+-120 bits): beyond it every sample already quantises to nothing or
// saturates, and 2^(24 x depth) or its inverse would leave the float range. The two levels
// stay within +-1e6 (+120 dB), so mix x output cannot overflow. "Mode" and "Sample Divider"
// need none: an index outside the modes skips the block, the hold length saturates.
constexpr float kDepthLimit = 5.0f;
constexpr float kLevelLimit = 1e6f;

float limited(float value, float limit) {
  if (value != value) return 0.0f;
  return value < -limit ? -limit : (value > limit ? limit : value);
}

}  // namespace

ReductionEffect::ReductionEffect(HostCallback callback, WithoutEditor)
    : ExtendedEffect(callback, kProgramCount, kParameterCount) {
  setInputCount(2);
  setOutputCount(2);
  setFlagBit3(true);
  setReplaceSupported(true);
  setUniqueId(kUniqueId);
  for (int32_t p = 0; p < kProgramCount; ++p) {
    memset(programNames[p], 0, kNameCapacity);
    strcpy(programNames[p], kBuiltInPrograms[p].name);
    for (int32_t i = 0; i < kParameterCount; ++i) {
      programValues[p][i].store(kBuiltInPrograms[p].values[i], kRelaxed);
    }
  }
  setProgram(0);
  deactivate();
}

// The editor goes first, while the effect is whole: an entry still open for typing commits
// its value on the way out, and that reaches this effect's own setParameter.
ReductionEffect::~ReductionEffect() {
  delete editor;
  editor = nullptr;
}

void ReductionEffect::setParameter(int32_t index, float value) {
  if (isParameter(index)) {
    programValues[currentProgram.load(kRelaxed)][index].store(value, kRelaxed);
  }
  // Any thread; the editor decides what it may do on this one.
  if (editor != nullptr) editor->setParameter(index, value);
}

float ReductionEffect::getParameter(int32_t index) {
  if (!isParameter(index)) return 0.0f;
  return programValues[currentProgram.load(kRelaxed)][index].load(kRelaxed);
}

void ReductionEffect::setProgram(int32_t program) {
  if (program < 0 || program >= kProgramCount) return;
  currentProgram.store(program, kRelaxed);
  // Rewrites the same values; the point is that every listener sees the new program's row.
  for (int32_t i = 0; i < kParameterCount; ++i) {
    setParameter(i, programValues[program][i].load(kRelaxed));
  }
}

void ReductionEffect::setProgramName(char* text) {
  char* name = programNames[currentProgram.load(kRelaxed)];
  const size_t length = strnlen(text, kMaxNameLength);
  memcpy(name, text, length);
  name[length] = '\0';
}

void ReductionEffect::getProgramName(char* text) {
  strcpy(text, programNames[currentProgram.load(kRelaxed)]);
}

void ReductionEffect::getParameterLabel(int32_t index, char* text) {
  strcpy(text, isParameter(index) ? kParameterLabels[index] : "");
}

void ReductionEffect::getParameterName(int32_t index, char* text) {
  strcpy(text, isParameter(index) ? kParameterNames[index] : "");
}

// The texts show exactly the values the processing derives: the mode, 24 x depth bits, the
// hold length, and whole percent.
void ReductionEffect::getParameterDisplay(int32_t index, char* text) {
  if (!isParameter(index)) return;
  const float v = getParameter(index);
  switch (index) {
    case mode: {
      const int32_t m = modeIndexOf(v);
      if (m >= 0) strcpy(text, kModeTexts[m]);
      break;
    }
    case bitDepth:
      // With a point whatever the host's locale.
      formatDecimal(text, kTextCapacity, static_cast<double>(v) * 24.0, 1);
      break;
    case sampleDivider:
      snprintf(text, kTextCapacity, "%d", holdLengthOf(v));
      break;
    default:
      snprintf(text, kTextCapacity, "%d", truncateToInt32(static_cast<double>(v) * 100.0 + 0.5));
      break;
  }
}

void ReductionEffect::deactivate() { state = ReductionState(); }

void ReductionEffect::activate() {}

bool ReductionEffect::getProgramNameAt(int32_t, int32_t index, char* text) {
  if (index < 0 || index >= kProgramCount) return false;
  const char* name = programNames[index];
  // Programs all named "Init" are told apart by their one-based number.
  if (strcmp(name, "Init") == 0) {
    snprintf(text, kTextCapacity, "%s %d", name, index + 1);
  } else {
    strcpy(text, name);
  }
  return true;
}

int32_t ReductionEffect::getCategory() { return 1; }

bool ReductionEffect::getVendorText(char* text) {
  strcpy(text, "Corvalent - Quillwork");
  return true;
}

bool ReductionEffect::getProductText(char* text) {
  strcpy(text, "Brakkel");
  return true;
}

int32_t ReductionEffect::getProductVersion() { return 1; }

int32_t ReductionEffect::onCustomRequest(int32_t index, int32_t value, void*, float opt) {
  if (editor == nullptr || index != kWheelRequestIndex || value != kWheelRequestValue) return 0;
  return editor->onWheel(opt) ? 1 : 0;
}

void ReductionEffect::processReplace(float** inputs, float** outputs, int32_t sampleFrames) {
  process(inputs, outputs, sampleFrames, false);
}

void ReductionEffect::processAdd(float** inputs, float** outputs, int32_t sampleFrames) {
  process(inputs, outputs, sampleFrames, true);
}

void ReductionEffect::process(float** inputs, float** outputs, int32_t sampleFrames,
                              bool adding) {
  // Subnormals count as zero here, whatever floating-point state the host runs us in.
  const FloatingPointGuard floatingPoint;
  // The current row is read once; a change during the block counts from the next one.
  const std::atomic<float>* row = programValues[currentProgram.load(kRelaxed)];
  const ReductionBlockValues values = deriveBlockValues(
      row[mode].load(kRelaxed), limited(row[bitDepth].load(kRelaxed), kDepthLimit),
      row[sampleDivider].load(kRelaxed), limited(row[mixLevel].load(kRelaxed), kLevelLimit),
      limited(row[outputLevel].load(kRelaxed), kLevelLimit));
  processReductionBlock(state, values, inputs, outputs, sampleFrames, adding);
}
