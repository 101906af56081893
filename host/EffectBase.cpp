/*
 * Connects the host's C entry points to one EffectBase instance and supplies its default
 * behaviour. The constructor fills the descriptor and stores this in it; each trampoline casts the
 * descriptor's effect pointer back and forwards to a virtual operation, so a derived effect
 * overrides methods rather than entries. dispatch looks the code up in the static row table, and
 * runRequest calls the row's lambda, which turns index, value, ptr and opt into a typed call. The
 * close entry deletes the instance after dispatching it.
 */
#include "host/EffectBase.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "host/EditorBase.h"
#include "host/Numeric.h"

// Both texts are exactly 8 characters plus NUL, so they fill the formatters' 9-byte buffer like a
// number would.
const char kHugeText[] = " Huge!  ";
const char kMinusInfText[] = "  -oo   ";

namespace {

// Valid only for descriptors built by the EffectBase constructor, which stores this in
// descriptor.effect.
EffectBase* owner(PluginDescriptor* d) { return static_cast<EffectBase*>(d->effect); }

int32_t BRAKKEL_CDECL dispatchTrampoline(PluginDescriptor* d, int32_t request, int32_t index,
                                         int32_t value, void* ptr, float opt) {
  EffectBase* effect = owner(d);
  // Close is dispatched while the object still exists, so close() runs before delete; the answer
  // is 1 whatever dispatch returned, and the descriptor, a member, is gone with the object.
  if (request == HostRequest::close) {
    effect->dispatch(request, index, value, ptr, opt);
    delete effect;
    return 1;
  }
  return effect->dispatch(request, index, value, ptr, opt);
}

void BRAKKEL_CDECL processAddTrampoline(PluginDescriptor* d, float** inputs, float** outputs,
                                        int32_t sampleFrames) {
  owner(d)->processAdd(inputs, outputs, sampleFrames);
}

void BRAKKEL_CDECL processReplaceTrampoline(PluginDescriptor* d, float** inputs, float** outputs,
                                            int32_t sampleFrames) {
  owner(d)->processReplace(inputs, outputs, sampleFrames);
}

void BRAKKEL_CDECL setParameterTrampoline(PluginDescriptor* d, int32_t index, float value) {
  owner(d)->setParameter(index, value);
}

float BRAKKEL_CDECL getParameterTrampoline(PluginDescriptor* d, int32_t index) {
  return owner(d)->getParameter(index);
}

using Args = RequestArguments;

char* textOf(const Args& a) { return static_cast<char*>(a.ptr); }

// Codes 0 to 24; 16, 17, 18, 20 and 21 have no row and answer 0.
const RequestEntry<EffectBase> kRequests[] = {
    {HostRequest::open, "open", 0, false,
     [](EffectBase& e, const Args&) {
       e.open();
       return 0;
     }},
    {HostRequest::close, "close", 0, false,
     [](EffectBase& e, const Args&) {
       e.close();
       return 0;
     }},
    {HostRequest::setProgram, "setProgram", kArgValue, false,
     [](EffectBase& e, const Args& a) {
       // Programs are 0 .. programCount-1; anything else, negative included, is ignored.
       if (a.value >= 0 && a.value < e.programCount) e.setProgram(a.value);
       return 0;
     }},
    {HostRequest::getProgram, "getProgram", 0, false,
     [](EffectBase& e, const Args&) { return e.getProgram(); }},
    {HostRequest::setProgramName, "setProgramName", kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       e.setProgramName(textOf(a));
       return 0;
     }},
    {HostRequest::getProgramName, "getProgramName", kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       e.getProgramName(textOf(a));
       return 0;
     }},
    {HostRequest::getParameterLabel, "getParameterLabel", kArgIndex | kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       e.getParameterLabel(a.index, textOf(a));
       return 0;
     }},
    {HostRequest::getParameterDisplay, "getParameterDisplay", kArgIndex | kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       e.getParameterDisplay(a.index, textOf(a));
       return 0;
     }},
    {HostRequest::getParameterName, "getParameterName", kArgIndex | kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       e.getParameterName(a.index, textOf(a));
       return 0;
     }},
    {HostRequest::getMeterLevel, "getMeterLevel", 0, false,
     [](EffectBase& e, const Args&) {
       // A level of 1.0 answers 32767; 0.5 scales to 16383.5 before truncateToInt32 makes it an
       // integer.
       return truncateToInt32(static_cast<double>(e.getMeterLevel()) * 32767.0);
     }},
    {HostRequest::setSampleRate, "setSampleRate", kArgOpt, false,
     [](EffectBase& e, const Args& a) {
       e.setSampleRate(a.opt);
       return 0;
     }},
    {HostRequest::setBlockSize, "setBlockSize", kArgValue, false,
     [](EffectBase& e, const Args& a) {
       e.setBlockSize(a.value);
       return 0;
     }},
    {HostRequest::setActive, "setActive", kArgValue, false,
     [](EffectBase& e, const Args& a) {
       // Only exactly 0 deactivates; 1, -1 or any other value activates.
       if (a.value == 0) {
         e.deactivate();
       } else {
         e.activate();
       }
       return 0;
     }},
    {HostRequest::editorGetRect, "editorGetRect", kArgPtr, true,
     [](EffectBase& e, const Args& a) {
       // Without an editor the answer is 0 and the host's pointer is left untouched; otherwise the
       // editor's answer passes through.
       return e.editor ? e.editor->getRect(static_cast<EditorRect**>(a.ptr)) : 0;
     }},
    {HostRequest::editorOpen, "editorOpen", kArgPtr, false,
     [](EffectBase& e, const Args& a) {
       // No parent window, nowhere to open: refused. Opened again without a close, the
       // editor leaves its first window before it opens in the one now given.
       if (!e.editor || a.ptr == nullptr) return 0;
       if (e.editorShown) e.editor->close();
       // Set before open is called, so a later request 15 closes the editor whatever open
       // answered.
       e.editorShown = true;
       return e.editor->open(a.ptr);
     }},
    {HostRequest::editorClose, "editorClose", 0, false,
     [](EffectBase& e, const Args&) {
       if (e.editor && e.editorShown) e.editor->close();
       // Cleared in every case, so the next request 14 opens without closing first.
       e.editorShown = false;
       return 0;
     }},
    {HostRequest::editorIdle, "editorIdle", 0, false,
     [](EffectBase& e, const Args&) {
       if (e.editor) e.editor->idle();
       return 0;
     }},
    {22, "request22", 0, false, [](EffectBase&, const Args&) { return kRequest22Answer; }},
    {23, "onRequest23", kArgIndex | kArgPtr, false,
     [](EffectBase& e, const Args& a) { return e.onRequest23(a.ptr, a.index != 0); }},
    {24, "onRequest24", kArgIndex | kArgValue | kArgPtr, false,
     [](EffectBase& e, const Args& a) { return e.onRequest24(a.ptr, a.value, a.index != 0); }},
};

}  // namespace

EffectBase::EffectBase(HostCallback callback, int32_t programs, int32_t parameters)
    : hostCallback(callback), programCount(programs), parameterCount(parameters) {
  // Zeroing first leaves every field not set below, such as flags and the aux values, at 0, so
  // setFlag starts from no bits set.
  memset(&descriptor, 0, sizeof descriptor);
  descriptor.magic = kDescriptorMagic;
  descriptor.dispatchEntry = dispatchTrampoline;
  descriptor.processAddEntry = processAddTrampoline;
  descriptor.setParameterEntry = setParameterTrampoline;
  descriptor.getParameterEntry = getParameterTrampoline;
  descriptor.programCount = programs;
  descriptor.parameterCount = parameters;
  // Defaults of one input and two outputs, changed by setInputCount and setOutputCount.
  descriptor.inputCount = 1;
  descriptor.outputCount = 2;
  descriptor.scaleFactor = 1.0f;
  descriptor.effect = this;
  descriptor.uniqueId = kDefaultUniqueId;
  descriptor.effectVersion = 1;
  descriptor.processReplaceEntry = processReplaceTrampoline;
}

EffectBase::~EffectBase() {
  // The effect owns the editor; deleting null is harmless when none was attached.
  delete editor;
  editor = nullptr;
}

void EffectBase::setParameter(int32_t, float) {}

float EffectBase::getParameter(int32_t) { return 0.0f; }

void EffectBase::setParameterAndNotify(int32_t index, float value) {
  // The host is told only after setParameter has returned; without a host only the effect changes.
  setParameter(index, value);
  if (hasHost()) callHost(HostQuery::parameterChanged, index, 0, nullptr, value);
}

void EffectBase::processReplace(float**, float**, int32_t) {}

RequestTable<EffectBase> EffectBase::requestTable() {
  // The count comes from the array itself: 20 rows.
  return {kRequests, sizeof kRequests / sizeof kRequests[0]};
}

int32_t EffectBase::dispatch(int32_t request, int32_t index, int32_t value, void* ptr, float opt) {
  // A code with no row, such as 16 or anything above 24, answers 0 without calling any operation.
  const RequestEntry<EffectBase>* row = requestTable().find(request);
  return row ? runRequest(*row, *this, {index, value, ptr, opt}) : 0;
}

void EffectBase::open() {}
void EffectBase::close() {}
// Relaxed order suffices because only the number itself is shared; no other data is published with
// it.
int32_t EffectBase::getProgram() { return currentProgram.load(std::memory_order_relaxed); }
void EffectBase::setProgram(int32_t program) {
  currentProgram.store(program, std::memory_order_relaxed);
}
void EffectBase::setProgramName(char* text) { text[0] = '\0'; }
void EffectBase::getProgramName(char* text) { text[0] = '\0'; }
void EffectBase::getParameterLabel(int32_t, char* text) { text[0] = '\0'; }
void EffectBase::getParameterDisplay(int32_t, char* text) { text[0] = '\0'; }
void EffectBase::getParameterName(int32_t, char* text) { text[0] = '\0'; }
float EffectBase::getMeterLevel() { return 0.0f; }
int32_t EffectBase::onRequest23(void*, bool) { return 0; }
int32_t EffectBase::onRequest24(void*, int32_t, bool) { return 0; }
void EffectBase::setSampleRate(float rate) { sampleRate = rate; }
void EffectBase::setBlockSize(int32_t size) { blockSize = size; }
void EffectBase::deactivate() {}
void EffectBase::activate() {}

void EffectBase::setUniqueId(int32_t id) { descriptor.uniqueId = id; }
void EffectBase::setInputCount(int32_t count) { descriptor.inputCount = count; }
void EffectBase::setOutputCount(int32_t count) { descriptor.outputCount = count; }

void EffectBase::setFlag(int32_t bit, bool on) {
  // Only the given bit changes: flags 0b0110 with bit 0b0010 turned off give 0b0100.
  int32_t flags = descriptor.flags;
  flags = on ? (flags | bit) : (flags & ~bit);
  descriptor.flags = flags;
}

void EffectBase::setFlagBit2(bool on) { setFlag(kFlagBit2, on); }
void EffectBase::setFlagBit1(bool on) { setFlag(kFlagBit1, on); }
void EffectBase::setFlagBit3(bool on) { setFlag(kFlagBit3, on); }
void EffectBase::setReplaceSupported(bool on) { setFlag(kFlagReplaceSupported, on); }
void EffectBase::setFlagBit5(bool on) { setFlag(kFlagBit5, on); }
void EffectBase::setAuxValue2(int32_t v) { descriptor.auxValue2 = v; }
void EffectBase::setAuxValue3(int32_t v) { descriptor.auxValue3 = v; }
void EffectBase::setAuxValue1(int32_t v) { descriptor.auxValue1 = v; }
float EffectBase::getSampleRate() { return sampleRate; }
int32_t EffectBase::getBlockSize() { return blockSize; }

int32_t EffectBase::callHost(int32_t code, int32_t index, int32_t value, void* ptr, float opt) {
  // The descriptor address tells the host which instance asks; hostCallback must be non-null,
  // which the wrappers below check with hasHost.
  return hostCallback(&descriptor, code, index, value, ptr, opt);
}

int32_t EffectBase::getHostVersion() {
  if (!hasHost()) return 1;
  int32_t answer = callHost(HostQuery::hostVersion);
  // A host answering 0 is treated as version 1, the same as no host.
  return answer == 0 ? 1 : answer;
}

int32_t EffectBase::queryHost2() { return hasHost() ? callHost(2) : 0; }

int32_t EffectBase::hostIdle() { return hasHost() ? callHost(HostQuery::idle) : 0; }

bool EffectBase::queryHost4Value0(int32_t index) {
  // Without a host the answer is true, as if the host had answered 0.
  return hasHost() ? callHost(4, index, 0) == 0 : true;
}

bool EffectBase::queryHost4Value1(int32_t index) {
  return hasHost() ? callHost(4, index, 1) == 0 : true;
}

// Fixed-point text of exactly 8 characters counting sign, digits and point; the fraction
// fills whatever the integer part leaves. Digits are peeled off with fmod in double
// precision, right to left.
void EffectBase::floatToText(float value, char* text) {
  double v = value;
  int count = 0;
  bool negative = false;
  if (v < 0) {
    negative = true;
    v = -v;
    count = 1;
    // The minus takes one of the 8 characters, leaving at most 7 integer digits.
    if (v > 9999999.0) {
      strcpy(text, kHugeText);
      return;
    }
  } else if (v > 99999999.0 || v != v) {
    // NaN has no digits to show; it is reported like any value that does not fit.
    strcpy(text, kHugeText);
    return;
  }

  // Integer part, built right to left. Eight integer digits (or seven behind a minus)
  // fill the whole text, so they are written without the point rather than losing the
  // leading digit.
  char integer[16];
  int pos = sizeof integer - 1;
  integer[pos] = '\0';
  // Example 3.14159: the loop writes '3' and stops as 0.3 is below 1; the point follows, count
  // becomes 2 and the text starts "3.".
  double integ = floor(v);
  const int room = 8 - count;
  int digits = 0;
  do {
    integer[--pos] = static_cast<char>('0' + static_cast<int>(fmod(integ, 10.0)));
    ++digits;
    integ *= 0.1;
  } while (integ >= 1.0 && digits < room);
  if (digits < room) {
    // Point after the last digit: move the digits left by one.
    memmove(integer + pos - 1, integer + pos, static_cast<size_t>(digits));
    --pos;
    integer[sizeof integer - 2] = '.';
    count += digits + 1;
  } else {
    count += digits;
  }
  // The minus goes in front; it was counted at the start.
  if (negative) integer[--pos] = '-';
  strcpy(text, integer + pos);
  // Eight integer digits, or seven behind a minus, leave no room for a fraction.
  if (count >= 8) return;

  const int n = 8 - count;
  // For 3.14159, n is 6 and m is about 141590.1; the loop writes 0, 9, 5, 1, 4, 1 from the right,
  // giving "3.141590".
  double m = fmod(v, 1.0) * pow(10.0, n);
  char fraction[9];
  fraction[n] = '\0';
  for (int i = n - 1; i >= 0; --i) {
    // A zero fraction, as for 441, fills every place with '0', giving "441.0000".
    if (m <= 0) {
      fraction[i] = '0';
    } else {
      fraction[i] = static_cast<char>('0' + static_cast<int>(fmod(m, 10.0)));
      m *= 0.1;
    }
  }
  strcat(text, fraction);
}

void EffectBase::intToText(int32_t value, char* text) {
  // Below -9999999 the text would need more than 8 characters and lose its last digits
  // when cut, so those values are reported as not fitting, like the large positive ones.
  if (value >= 100000000 || value < -9999999) {
    strcpy(text, kHugeText);
    return;
  }
  char buffer[16];
  // %7d right-aligns in 7 characters, so 42 becomes "     42"; eight-digit values and seven-digit
  // negatives take 8.
  snprintf(buffer, sizeof buffer, "%7d", value);
  // The range check already keeps the text within 8 characters; this NUL only bounds the copy.
  buffer[8] = '\0';
  strcpy(text, buffer);
}

void EffectBase::decibelToText(float value, char* text) {
  // Zero and negative amplitudes have no finite level and show as minus infinity; 0.5 gives about
  // -6.02 dB through floatToText.
  if (value <= 0) {
    strcpy(text, kMinusInfText);
    return;
  }
  floatToText(static_cast<float>(20.0 * log10(value)), text);
}

void EffectBase::frequencyToText(float samples, char* text) {
  // samples is a period; 0 would divide by zero, so it shows 0. At 44100 Hz, 100 samples give 441
  // Hz, "441.0000".
  if (samples == 0) {
    floatToText(0.0f, text);
  } else {
    floatToText(getSampleRate() / samples, text);
  }
}

void EffectBase::millisecondsToText(float samples, char* text) {
  // At 44100 Hz, 441 samples are 10 ms, written "10.00000".
  floatToText(samples * 1000.0f / getSampleRate(), text);
}
