#include "host/ExtendedEffect.h"

#include "host/EditorBase.h"
#include "host/Numeric.h"

const char* const hostCapabilityNames[16] = {
    "sendQorEvents",   "sendQorMidiEvent", "sendQorTimeInfo",         "receiveQorEvents",
    "receiveQorMidiEvent", "receiveQorTimeInfo", "reportConnectionChanges", "acceptIOChanges",
    "sizeWindow",      "asyncProcessing",  "offline",                 "supplyIdle",
    "supportShell",    "openFileSelector", "editFile",                "closeFileSelector",
};

const char* const effectCapabilityNames[25] = {
    "sendQorEvents", "sendQorMidiEvent", "sendQorTimeInfo", "receiveQorEvents",
    "receiveQorMidiEvent", "receiveQorTimeInfo", "offline", "plugAsChannelInsert",
    "plugAsSend", "mixDryWet", "noRealTime", "multipass", "metapass", "1in1out", "1in2out",
    "2in1out", "2in2out", "2in4out", "4in2out", "4in4out", "4in8out", "8in4out", "8in8out",
    "midiProgramNames", "conformsToWindowRules",
};

ExtendedEffect::ExtendedEffect(HostCallback callback, int32_t programs, int32_t parameters)
    : EffectBase(callback, programs, parameters) {}

ExtendedEffect::~ExtendedEffect() = default;

int32_t ExtendedEffect::dispatch(int32_t request, int32_t index, int32_t value, void* ptr,
                                 float opt) {
  char* text = static_cast<char*>(ptr);
  switch (request) {
    case 25: return onRequest25(ptr);
    case 26: return onRequest26(index) ? 1 : 0;
    case 27: return onRequest27(index, ptr) ? 1 : 0;
    case 28: return onRequest28();
    case 29:
      // A null buffer would be written to: answer "no name" instead.
      return text && getProgramNameAt(value, index, text) ? 1 : 0;
    case 30: return onRequest30(index) ? 1 : 0;
    case 31: onRequest31(index, value != 0); return 1;
    case 32: onRequest32(index, value != 0); return 1;
    case 33: return onRequest33(index, ptr) ? 1 : 0;
    case 34: return onRequest34(index, ptr) ? 1 : 0;
    case 35: return getCategory();
    case 36: return onRequest36();
    case 37: return onRequest37();
    case 38: return onRequest38(ptr, value, index != 0) ? 1 : 0;
    case 39: return onRequest39(ptr, value) ? 1 : 0;
    case 40: return onRequest40(ptr, value) ? 1 : 0;
    case 41: return onRequest41(ptr) ? 1 : 0;
    case 42: return onRequest42(value, ptr) ? 1 : 0;
    case 43: setBlockSizeAndSampleRate(value, opt); return 1;
    case 44: return onRequest44(value != 0) ? 1 : 0;
    case 45: return onRequest45(ptr) ? 1 : 0;
    case 46: return onRequest46(ptr) ? 1 : 0;
    case 47: return text && getVendorText(text) ? 1 : 0;
    case 48: return text && getProductText(text) ? 1 : 0;
    case 49: return getProductVersion();
    case 50: return onCustomRequest(index, value, ptr, opt);
    case 51: return onRequest51(ptr);
    case 52: return onRequest52();
    case 53: return onRequest53();
    case 54: return onRequest54();
    case 55: return onRequest55(index, value) ? 1 : 0;
    case 56: return onRequest56(index, ptr) ? 1 : 0;
    case 57: return onRequest57() ? 0 : 1;
    case 58: return getInterfaceVersion();
    case 59:
    case 60:
    case 61: {
      if (!editor) return 0;
      if (request == 61) return editor->setKnobMode(value);
      KeyRecord key{};
      key.code = index;
      key.key = static_cast<uint8_t>(value & 0xFF);
      key.modifiers = static_cast<uint8_t>(truncateToInt32(opt) & 0xFF);
      return request == 59 ? editor->onKeyDown(&key) : editor->onKeyUp(&key);
    }
    case 62: return onRequest62(index, ptr);
    case 63: return onRequest63(index, ptr);
    case 64: return onRequest64(index, ptr);
    case 65: return onRequest65(index) ? 1 : 0;
    case 66: return onRequest66(index, ptr) ? 1 : 0;
    case 67: return onRequest67() ? 1 : 0;
    case 68: return onRequest68() ? 1 : 0;
    default: return EffectBase::dispatch(request, index, value, ptr, opt);
  }
}

int32_t ExtendedEffect::queryRaw(int32_t code, int32_t index, int32_t value, void* ptr,
                                 float opt) {
  return hasHost() ? callHost(code, index, value, ptr, opt) : 0;
}

bool ExtendedEffect::queryBool(int32_t code, int32_t index, int32_t value, void* ptr) {
  return hasHost() && callHost(code, index, value, ptr) != 0;
}

int32_t ExtendedEffect::queryOneOrZero(int32_t code, void* ptr) {
  return queryBool(code, 0, 0, ptr) ? 1 : 0;
}

EditorBase* ExtendedEffect::getEditor() { return editor; }
int32_t ExtendedEffect::queryHost6(int32_t value) { return queryRaw(6, 0, value); }
int32_t ExtendedEffect::queryHost7(int32_t value) { return queryRaw(7, 0, value); }
int32_t ExtendedEffect::queryHost10(int32_t value) { return queryRaw(10, 0, value); }
int32_t ExtendedEffect::onRequest25(void*) { return 0; }
int32_t ExtendedEffect::queryHost11() { return queryRaw(11); }
int32_t ExtendedEffect::queryHost12() { return queryRaw(12); }
bool ExtendedEffect::onRequest26(int32_t) { return true; }
bool ExtendedEffect::onRequest27(int32_t, void*) { return false; }
float ExtendedEffect::reservedFloatHook(int32_t, int32_t) { return 0.0f; }
int32_t ExtendedEffect::onRequest28() { return 1; }
bool ExtendedEffect::getProgramNameAt(int32_t, int32_t, char*) { return false; }
bool ExtendedEffect::onRequest30(int32_t) { return false; }
bool ExtendedEffect::queryHost13() { return queryBool(13); }
bool ExtendedEffect::queryHost14() { return queryBool(14); }
bool ExtendedEffect::queryHost15(int32_t a, int32_t b) { return queryBool(15, a, b); }

float ExtendedEffect::refreshSampleRate() {
  if (hasHost()) callHost(16);
  return sampleRate;
}

int32_t ExtendedEffect::refreshBlockSize() {
  if (hasHost()) callHost(17);
  return blockSize;
}

int32_t ExtendedEffect::queryHost18() { return queryRaw(18); }
int32_t ExtendedEffect::queryHost19() { return queryRaw(19); }
int32_t ExtendedEffect::queryHost20(int32_t) { return queryRaw(20); }
int32_t ExtendedEffect::queryHost21(int32_t) { return queryRaw(21); }
void ExtendedEffect::onRequest31(int32_t, bool) {}
void ExtendedEffect::onRequest32(int32_t, bool) {}
bool ExtendedEffect::onRequest33(int32_t, void*) { return false; }
bool ExtendedEffect::onRequest34(int32_t, void*) { return false; }
int32_t ExtendedEffect::getCategory() { return (descriptor.flags & kFlagBit8) ? 2 : 0; }
int32_t ExtendedEffect::queryHost22() { return queryRaw(22); }
int32_t ExtendedEffect::queryHost23() { return queryRaw(23); }
int32_t ExtendedEffect::queryHost24() { return queryRaw(24); }
void ExtendedEffect::setFlagBit10(bool on) { setFlag(kFlagBit10, on); }
void ExtendedEffect::setFlagBit11(bool on) { setFlag(kFlagBit11, on); }
int32_t ExtendedEffect::onRequest36() { return 0; }
int32_t ExtendedEffect::onRequest37() { return 0; }
bool ExtendedEffect::queryHost26(void* ptr, int32_t value, bool flag) {
  return queryBool(26, flag ? 1 : 0, value, ptr);
}
bool ExtendedEffect::queryHost27(void* ptr, int32_t value) { return queryBool(27, 0, value, ptr); }
bool ExtendedEffect::queryHost25(void* ptr, int32_t value, int32_t index) {
  return queryBool(25, index, value, ptr);
}
int32_t ExtendedEffect::queryHost28() { return queryOneOrZero(28); }
int32_t ExtendedEffect::queryHost29() { return queryOneOrZero(29); }
bool ExtendedEffect::onRequest38(void*, int32_t, bool) { return false; }
bool ExtendedEffect::onRequest39(void*, int32_t) { return false; }
bool ExtendedEffect::onRequest40(void*, int32_t) { return false; }
int32_t ExtendedEffect::reservedHook88() { return 0; }
int32_t ExtendedEffect::reservedHook89() { return 0; }
int32_t ExtendedEffect::queryHost30(float value) { return queryRaw(30, 0, 0, nullptr, value); }
bool ExtendedEffect::queryHost31(int32_t value, void* ptr) { return queryBool(31, 0, value, ptr); }
bool ExtendedEffect::queryHost32(void* ptr) { return queryBool(32, 0, 0, ptr); }
bool ExtendedEffect::queryHost33(void* ptr) { return queryBool(33, 0, 0, ptr); }
int32_t ExtendedEffect::queryHost34() { return queryRaw(34); }
int32_t ExtendedEffect::queryHost35(int32_t index, int32_t value, void* ptr, float opt) {
  return queryRaw(35, index, value, ptr, opt);
}
int32_t ExtendedEffect::queryHost37(void* ptr) { return queryOneOrZero(37, ptr); }
void ExtendedEffect::setFlagBit8(bool on) { setFlag(kFlagBit8, on); }
void ExtendedEffect::setFlagBit9(bool on) { setFlag(kFlagBit9, on); }
int32_t ExtendedEffect::queryHost38() { return queryRaw(38); }
int32_t ExtendedEffect::queryHost39(void* ptr) { return queryRaw(39, 0, 0, ptr); }
bool ExtendedEffect::queryHost40(void* ptr) { return queryBool(40, 0, 0, ptr); }
int32_t ExtendedEffect::queryHost41() { return queryRaw(41); }
bool ExtendedEffect::queryHost42() { return queryBool(42); }
bool ExtendedEffect::onRequest41(void*) { return false; }
bool ExtendedEffect::onRequest42(int32_t, void*) { return false; }

void ExtendedEffect::setBlockSizeAndSampleRate(int32_t size, float rate) {
  blockSize = size;
  sampleRate = rate;
}

bool ExtendedEffect::onRequest44(bool) { return false; }
bool ExtendedEffect::onRequest45(void*) { return false; }
bool ExtendedEffect::onRequest46(void*) { return false; }
bool ExtendedEffect::getVendorText(char*) { return false; }
bool ExtendedEffect::getProductText(char*) { return false; }
int32_t ExtendedEffect::getProductVersion() { return 0; }
int32_t ExtendedEffect::onCustomRequest(int32_t, int32_t, void*, float) { return 0; }
int32_t ExtendedEffect::onRequest51(void*) { return 0; }
int32_t ExtendedEffect::onRequest54() { return 0; }
bool ExtendedEffect::onRequest55(int32_t, int32_t) { return false; }
int32_t ExtendedEffect::onRequest52() { return 0; }
int32_t ExtendedEffect::onRequest53() { return 0; }
bool ExtendedEffect::onRequest56(int32_t, void*) { return false; }
bool ExtendedEffect::onRequest57() { return false; }
int32_t ExtendedEffect::getInterfaceVersion() { return 2200; }
int32_t ExtendedEffect::onRequest62(int32_t, void*) { return 0; }
int32_t ExtendedEffect::onRequest63(int32_t, void*) { return -1; }
int32_t ExtendedEffect::onRequest64(int32_t, void*) { return 0; }
bool ExtendedEffect::onRequest65(int32_t) { return false; }
bool ExtendedEffect::onRequest66(int32_t, void*) { return false; }
bool ExtendedEffect::onRequest67() { return false; }
bool ExtendedEffect::onRequest68() { return false; }
bool ExtendedEffect::reportGestureBegin(int32_t index) {
  return queryBool(HostQuery::gestureBegin, index);
}
bool ExtendedEffect::reportGestureEnd(int32_t index) {
  return queryBool(HostQuery::gestureEnd, index);
}
bool ExtendedEffect::queryHost45(void* ptr) { return ptr != nullptr && queryBool(45, 0, 0, ptr); }
