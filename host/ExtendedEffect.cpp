/*
 * Extends EffectBase's request handling with a table holding one row for each request code from 25
 * to 68, 44 rows in all. Each row names its code and the arguments it reads. Its lambda unpacks
 * index, value, ptr and opt, calls the matching virtual hook and turns the hook's answer into the
 * int32 the host receives, mostly 1 or 0 for bool hooks. dispatch looks the code up in that table
 * and hands every code the table lacks to EffectBase::dispatch. The default hooks answer fixed
 * values, so a derived effect overrides only the ones it needs; the queryHost wrappers send
 * numbered host queries through three private helpers that answer 0 or false when there is no
 * host.
 */
#include "host/ExtendedEffect.h"

#include "host/EditorBase.h"
#include "host/Numeric.h"

// clang-format off
const char* const hostCapabilityNames[16] = {
    "sendQorEvents",   "sendQorMidiEvent", "sendQorTimeInfo",         "receiveQorEvents",
    "receiveQorMidiEvent", "receiveQorTimeInfo", "reportConnectionChanges", "acceptIOChanges",
    "sizeWindow",      "asyncProcessing",  "offline",                 "supplyIdle",
    "supportShell",    "openFileSelector", "editFile",                "closeFileSelector",
};

// Both bounds, 16 and 25, are repeated in the header's extern declarations, so a name added or
// removed here needs the bound changed in both places.
const char* const effectCapabilityNames[25] = {
    "sendQorEvents", "sendQorMidiEvent", "sendQorTimeInfo", "receiveQorEvents",
    "receiveQorMidiEvent", "receiveQorTimeInfo", "offline", "plugAsChannelInsert",
    "plugAsSend", "mixDryWet", "noRealTime", "multipass", "metapass", "1in1out", "1in2out",
    "2in1out", "2in2out", "2in4out", "4in2out", "4in4out", "4in8out", "8in4out", "8in8out",
    "midiProgramNames", "conformsToWindowRules",
};
// clang-format on

ExtendedEffect::ExtendedEffect(HostCallback callback, int32_t programs, int32_t parameters)
    : EffectBase(callback, programs, parameters) {}

ExtendedEffect::~ExtendedEffect() = default;

namespace {

using Args = RequestArguments;

char* textOf(const Args& a) { return static_cast<char*>(a.ptr); }

// What requests 59 and 60 hand to the editor.
KeyRecord keyRecordOf(const Args& a) {
  // Value-initialized so every field starts at zero before the three are filled.
  KeyRecord key{};
  key.code = a.index;
  // Only the low byte of value survives: value 0x141 gives key 0x41, and -1 gives 0xFF.
  key.key = static_cast<uint8_t>(a.value & 0xFF);
  // opt is first truncated toward zero with saturation, then masked: 3.9 gives 3, -1.0 gives -1
  // and so 0xFF, NaN gives 0, and 1e10 saturates to INT32_MAX, whose low byte is 0xFF.
  key.modifiers = static_cast<uint8_t>(truncateToInt32(a.opt) & 0xFF);
  return key;
}

// Codes 25 to 68.
const RequestEntry<ExtendedEffect> kExtendedRequests[] = {
    {25, "onRequest25", kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest25(a.ptr); }},
    {26, "onRequest26", kArgIndex, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest26(a.index) ? 1 : 0; }},
    {27, "onRequest27", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest27(a.index, a.ptr) ? 1 : 0; }},
    {28, "onRequest28", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest28(); }},
    {HostRequest::getProgramNameAt, "getProgramNameAt", kArgIndex | kArgValue | kArgPtr, true,
     [](ExtendedEffect& e, const Args& a) {
       // value goes to the hook's first parameter and index to its second, matching the hook's
       // (value, index, text) order. This row and the vendor and product text rows are the only
       // three whose fourth field is true.
       return e.getProgramNameAt(a.value, a.index, textOf(a)) ? 1 : 0;
     }},
    {30, "onRequest30", kArgIndex, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest30(a.index) ? 1 : 0; }},
    {31, "onRequest31", kArgIndex | kArgValue, false,
     [](ExtendedEffect& e, const Args& a) {
       // Any nonzero value becomes true; the hook returns nothing, so the request always answers
       // 1, as request 32 below does.
       e.onRequest31(a.index, a.value != 0);
       return 1;
     }},
    {32, "onRequest32", kArgIndex | kArgValue, false,
     [](ExtendedEffect& e, const Args& a) {
       e.onRequest32(a.index, a.value != 0);
       return 1;
     }},
    {33, "onRequest33", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest33(a.index, a.ptr) ? 1 : 0; }},
    {34, "onRequest34", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest34(a.index, a.ptr) ? 1 : 0; }},
    {HostRequest::getCategory, "getCategory", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.getCategory(); }},
    {36, "onRequest36", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest36(); }},
    {37, "onRequest37", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest37(); }},
    {38, "onRequest38", kArgIndex | kArgValue | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) {
       // The arguments are reordered for the hook: ptr first, then value, and index reduced to a
       // bool that is true for any nonzero index.
       return e.onRequest38(a.ptr, a.value, a.index != 0) ? 1 : 0;
     }},
    {39, "onRequest39", kArgValue | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest39(a.ptr, a.value) ? 1 : 0; }},
    {40, "onRequest40", kArgValue | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest40(a.ptr, a.value) ? 1 : 0; }},
    {41, "onRequest41", kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest41(a.ptr) ? 1 : 0; }},
    {42, "onRequest42", kArgValue | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest42(a.value, a.ptr) ? 1 : 0; }},
    {HostRequest::setBlockSizeAndSampleRate, "setBlockSizeAndSampleRate", kArgValue | kArgOpt,
     false,
     [](ExtendedEffect& e, const Args& a) {
       // value becomes the block size and opt the sample rate without conversion; the request
       // answers 1 whatever values were stored.
       e.setBlockSizeAndSampleRate(a.value, a.opt);
       return 1;
     }},
    {44, "onRequest44", kArgValue, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest44(a.value != 0) ? 1 : 0; }},
    {45, "onRequest45", kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest45(a.ptr) ? 1 : 0; }},
    {46, "onRequest46", kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest46(a.ptr) ? 1 : 0; }},
    {HostRequest::getVendorText, "getVendorText", kArgPtr, true,
     [](ExtendedEffect& e, const Args& a) { return e.getVendorText(textOf(a)) ? 1 : 0; }},
    {HostRequest::getProductText, "getProductText", kArgPtr, true,
     [](ExtendedEffect& e, const Args& a) { return e.getProductText(textOf(a)) ? 1 : 0; }},
    {HostRequest::getProductVersion, "getProductVersion", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.getProductVersion(); }},
    {HostRequest::customRequest, "customRequest", kArgIndex | kArgValue | kArgPtr | kArgOpt, false,
     [](ExtendedEffect& e, const Args& a) {
       // The hook's int32 reaches the host unchanged. Mouse-wheel motion arrives here as index
       // kWheelRequestIndex and value kWheelRequestValue with the notch count in opt, so an
       // override tells the wheel apart by those two codes.
       return e.onCustomRequest(a.index, a.value, a.ptr, a.opt);
     }},
    {51, "onRequest51", kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest51(a.ptr); }},
    {52, "onRequest52", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest52(); }},
    {53, "onRequest53", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest53(); }},
    {54, "onRequest54", 0, false, [](ExtendedEffect& e, const Args&) { return e.onRequest54(); }},
    {55, "onRequest55", kArgIndex | kArgValue, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest55(a.index, a.value) ? 1 : 0; }},
    {56, "onRequest56", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest56(a.index, a.ptr) ? 1 : 0; }},
    {57, "onRequest57", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.onRequest57() ? 0 : 1; }},
    {HostRequest::getInterfaceVersion, "getInterfaceVersion", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.getInterfaceVersion(); }},
    {HostRequest::editorKeyDown, "editorKeyDown", kArgIndex | kArgValue | kArgOpt, false,
     [](ExtendedEffect& e, const Args& a) {
       // Without an editor the key request answers 0 and no record is built; request 60 does the
       // same.
       if (!e.editor) return 0;
       KeyRecord key = keyRecordOf(a);
       // The record lives on this lambda's stack, so the editor may use the pointer only during
       // the call and must not keep it.
       return e.editor->onKeyDown(&key);
     }},
    {HostRequest::editorKeyUp, "editorKeyUp", kArgIndex | kArgValue | kArgOpt, false,
     [](ExtendedEffect& e, const Args& a) {
       if (!e.editor) return 0;
       KeyRecord key = keyRecordOf(a);
       return e.editor->onKeyUp(&key);
     }},
    {HostRequest::editorSetKnobMode, "editorSetKnobMode", kArgValue, false,
     [](ExtendedEffect& e, const Args& a) {
       // value is passed to the editor unchanged; with no editor the request answers 0.
       return e.editor ? e.editor->setKnobMode(a.value) : 0;
     }},
    {62, "onRequest62", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest62(a.index, a.ptr); }},
    {63, "onRequest63", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest63(a.index, a.ptr); }},
    {64, "onRequest64", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest64(a.index, a.ptr); }},
    {65, "onRequest65", kArgIndex, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest65(a.index) ? 1 : 0; }},
    {66, "onRequest66", kArgIndex | kArgPtr, false,
     [](ExtendedEffect& e, const Args& a) { return e.onRequest66(a.index, a.ptr) ? 1 : 0; }},
    {67, "onRequest67", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.onRequest67() ? 1 : 0; }},
    {68, "onRequest68", 0, false,
     [](ExtendedEffect& e, const Args&) { return e.onRequest68() ? 1 : 0; }},
};

}  // namespace

RequestTable<ExtendedEffect> ExtendedEffect::requestTable() {
  // The row count comes from the array size, so adding a row needs no other change here; with each
  // code from 25 to 68 present once, it is 44.
  return {kExtendedRequests, sizeof kExtendedRequests / sizeof kExtendedRequests[0]};
}

int32_t ExtendedEffect::dispatch(int32_t request, int32_t index, int32_t value, void* ptr,
                                 float opt) {
  // A null row means the code has no entry here, which covers every code below 25 and above 68.
  const RequestEntry<ExtendedEffect>* row = requestTable().find(request);
  if (!row) return EffectBase::dispatch(request, index, value, ptr, opt);
  // The braced arguments follow RequestArguments' order: index, value, ptr, opt. Swapping index
  // and value would still compile, since both are int32, but would hand every hook the wrong
  // values.
  return runRequest(*row, *this, {index, value, ptr, opt});
}

int32_t ExtendedEffect::queryRaw(int32_t code, int32_t index, int32_t value, void* ptr, float opt) {
  // Without a host nothing is sent and the answer is 0, so callers cannot tell that apart from a
  // host answering 0.
  return hasHost() ? callHost(code, index, value, ptr, opt) : 0;
}

bool ExtendedEffect::queryBool(int32_t code, int32_t index, int32_t value, void* ptr) {
  // Any nonzero host answer counts as true; without a host the answer is false and callHost is
  // never reached.
  return hasHost() && callHost(code, index, value, ptr) != 0;
}

int32_t ExtendedEffect::queryOneOrZero(int32_t code, void* ptr) {
  // Normalizes the host's answer: 7 or -1 becomes 1, while 0 or no host becomes 0.
  return queryBool(code, 0, 0, ptr) ? 1 : 0;
}

// May be null; the editor rows above test the same field before use.
EditorBase* ExtendedEffect::getEditor() { return editor; }
// value is forwarded as the query's value with index 0, and the same holds for queries 7 and 10.
int32_t ExtendedEffect::queryHost6(int32_t value) { return queryRaw(6, 0, value); }
int32_t ExtendedEffect::queryHost7(int32_t value) { return queryRaw(7, 0, value); }
int32_t ExtendedEffect::queryHost10(int32_t value) { return queryRaw(10, 0, value); }
// Default hooks like this one ignore their arguments and answer a fixed value; overriding one
// changes only what its row returns.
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
// a travels as the query's index and b as its value.
bool ExtendedEffect::queryHost15(int32_t a, int32_t b) { return queryBool(15, a, b); }

float ExtendedEffect::refreshSampleRate() {
  // Without a host nothing is asked and the stored field is returned as it stands.
  if (hasHost()) callHost(16);
  return sampleRate;
}

int32_t ExtendedEffect::refreshBlockSize() {
  if (hasHost()) callHost(17);
  return blockSize;
}

int32_t ExtendedEffect::queryHost18() { return queryRaw(18); }
int32_t ExtendedEffect::queryHost19() { return queryRaw(19); }
// The argument is ignored: query 20 is always sent with index and value 0, as is query 21.
int32_t ExtendedEffect::queryHost20(int32_t) { return queryRaw(20); }
int32_t ExtendedEffect::queryHost21(int32_t) { return queryRaw(21); }
void ExtendedEffect::onRequest31(int32_t, bool) {}
void ExtendedEffect::onRequest32(int32_t, bool) {}
bool ExtendedEffect::onRequest33(int32_t, void*) { return false; }
bool ExtendedEffect::onRequest34(int32_t, void*) { return false; }
// Only bit 8 matters: flags 0x110 gives 2, and flags 0x010 gives 0.
int32_t ExtendedEffect::getCategory() { return (descriptor.flags & kFlagBit8) ? 2 : 0; }
int32_t ExtendedEffect::queryHost22() { return queryRaw(22); }
int32_t ExtendedEffect::queryHost23() { return queryRaw(23); }
int32_t ExtendedEffect::queryHost24() { return queryRaw(24); }
void ExtendedEffect::setFlagBit10(bool on) { setFlag(kFlagBit10, on); }
void ExtendedEffect::setFlagBit11(bool on) { setFlag(kFlagBit11, on); }
int32_t ExtendedEffect::onRequest36() { return 0; }
int32_t ExtendedEffect::onRequest37() { return 0; }
// flag travels as index 1 or 0, value as the query's value and ptr as its pointer.
bool ExtendedEffect::queryHost26(void* ptr, int32_t value, bool flag) {
  return queryBool(26, flag ? 1 : 0, value, ptr);
}
bool ExtendedEffect::queryHost27(void* ptr, int32_t value) { return queryBool(27, 0, value, ptr); }
// The parameter order differs from the wire order, which is index first, then value, then ptr.
bool ExtendedEffect::queryHost25(void* ptr, int32_t value, int32_t index) {
  return queryBool(25, index, value, ptr);
}
// Queries 28 and 29 both answer 1 or 0 through queryOneOrZero, never the host's raw value.
int32_t ExtendedEffect::queryHost28() { return queryOneOrZero(28); }
int32_t ExtendedEffect::queryHost29() { return queryOneOrZero(29); }
bool ExtendedEffect::onRequest38(void*, int32_t, bool) { return false; }
bool ExtendedEffect::onRequest39(void*, int32_t) { return false; }
bool ExtendedEffect::onRequest40(void*, int32_t) { return false; }
int32_t ExtendedEffect::reservedHook88() { return 0; }
int32_t ExtendedEffect::reservedHook89() { return 0; }
// The float travels in opt, with index and value at 0 and no pointer.
int32_t ExtendedEffect::queryHost30(float value) { return queryRaw(30, 0, 0, nullptr, value); }
bool ExtendedEffect::queryHost31(int32_t value, void* ptr) { return queryBool(31, 0, value, ptr); }
bool ExtendedEffect::queryHost32(void* ptr) { return queryBool(32, 0, 0, ptr); }
bool ExtendedEffect::queryHost33(void* ptr) { return queryBool(33, 0, 0, ptr); }
int32_t ExtendedEffect::queryHost34() { return queryRaw(34); }
// The only wrapper that forwards all four arguments unchanged, opt included.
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

// No range check: a zero or negative size and any rate, NaN included, are stored as given.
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
// The default false makes request 57 answer 1.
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
  // The parameter index travels as the query's index with value 0 and no pointer; without a host
  // the gesture is not reported and the answer is false.
  return queryBool(HostQuery::gestureBegin, index);
}
bool ExtendedEffect::reportGestureEnd(int32_t index) {
  return queryBool(HostQuery::gestureEnd, index);
}
// The null test comes first, so the host never receives query 45 with a null pointer.
bool ExtendedEffect::queryHost45(void* ptr) { return ptr != nullptr && queryBool(45, 0, 0, ptr); }
