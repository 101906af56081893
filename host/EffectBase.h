// The framework base of an effect: owns the descriptor the host holds and the attached
// editor, turns request codes 0 to 24 into virtual operations with defaults, and offers
// descriptor setters, host-query wrappers and value-to-text formatters to derived effects.
//
// Threads: the host calls `dispatch` on its user-interface thread and the process and
// parameter entries on its audio thread, possibly at the same time. Nothing here locks;
// a derived effect decides what concurrent access means for its own state.
#pragma once

#include <stdint.h>

#include <atomic>

#include "host/PluginAbi.h"

class EditorBase;

class EffectBase {
 public:
  EffectBase(HostCallback callback, int32_t programCount, int32_t parameterCount);
  // Deletes the attached editor. Reached only through request 1, after close().
  virtual ~EffectBase();

  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  // Parameters, normalised 0..1. Any thread.
  virtual void setParameter(int32_t index, float value);
  virtual float getParameter(int32_t index);
  // The editor's path for a user change: setParameter, then HostQuery 0 so the host
  // records the change.
  virtual void setParameterAndNotify(int32_t index, float value);

  // Audio thread. Adding: output += effect; replacing: output = effect.
  virtual void processAdd(float** inputs, float** outputs, int32_t sampleFrames) = 0;
  virtual void processReplace(float** inputs, float** outputs, int32_t sampleFrames);

  // Requests 0 to 24; any other code answers 0.
  virtual int32_t dispatch(int32_t request, int32_t index, int32_t value, void* ptr, float opt);

  virtual void open();
  virtual void close();
  virtual int32_t getProgram();
  virtual void setProgram(int32_t program);
  // Text operations write NUL-terminated text into host buffers of at least 65 bytes.
  virtual void setProgramName(char* text);
  virtual void getProgramName(char* text);
  virtual void getParameterLabel(int32_t index, char* text);
  virtual void getParameterDisplay(int32_t index, char* text);
  virtual void getParameterName(int32_t index, char* text);
  virtual float getMeterLevel();
  virtual int32_t onRequest23(void* ptr, bool flag);
  virtual int32_t onRequest24(void* ptr, int32_t value, bool flag);
  virtual void setSampleRate(float rate);
  virtual void setBlockSize(int32_t size);
  virtual void deactivate();
  virtual void activate();

  // Descriptor setters for derived effects. A flag setter changes only its own bit.
  virtual void setUniqueId(int32_t id);
  virtual void setInputCount(int32_t count);
  virtual void setOutputCount(int32_t count);
  virtual void setFlagBit2(bool on);
  virtual void setFlagBit1(bool on);
  virtual void setFlagBit3(bool on);
  virtual void setReplaceSupported(bool on);
  virtual void setFlagBit5(bool on);
  virtual void setAuxValue2(int32_t v);
  virtual void setAuxValue3(int32_t v);
  virtual void setAuxValue1(int32_t v);
  virtual float getSampleRate();
  virtual int32_t getBlockSize();

  // Host queries. Without a host nothing is sent and the documented default comes back.
  virtual int32_t getHostVersion();  // query 1; 1 when the host answers 0 or is absent
  virtual int32_t queryHost2();
  virtual int32_t hostIdle();  // query 3
  virtual bool queryHost4Value0(int32_t index);  // true when the host answers 0
  virtual bool queryHost4Value1(int32_t index);

  // Value-to-text formatters: at most 8 characters plus NUL, so text needs 9 bytes.
  virtual void decibelToText(float value, char* text);
  virtual void frequencyToText(float samples, char* text);
  virtual void millisecondsToText(float samples, char* text);
  virtual void floatToText(float value, char* text);
  virtual void intToText(int32_t value, char* text);

  PluginDescriptor* descriptorAddress() { return &descriptor; }

  float sampleRate = 44100.0f;
  EditorBase* editor = nullptr;
  HostCallback hostCallback;
  int32_t programCount;
  int32_t parameterCount;
  // Written on the UI thread, read by processing on the audio thread.
  std::atomic<int32_t> currentProgram{0};
  int32_t blockSize = 1024;
  PluginDescriptor descriptor;

 protected:
  bool hasHost() const { return hostCallback != nullptr; }
  // Sends one query with this instance's descriptor. Requires a host.
  int32_t callHost(int32_t code, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                   float opt = 0.0f);
  void setFlag(int32_t bit, bool on);
};

// Text written by the formatters when a value does not fit and for minus infinity.
extern const char kHugeText[];       // " Huge!  "
extern const char kMinusInfText[];   // "  -oo   "
