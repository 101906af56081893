// The framework base of an effect: owns the descriptor the host holds and the attached
// editor, turns request codes 0 to 24 into virtual operations with defaults, and offers
// descriptor setters, host-query wrappers and value-to-text formatters to derived effects.
//
// Threads: the host calls `dispatch` on its user-interface thread and the process and
// parameter entries on its audio thread, possibly at the same time. Nothing here locks;
// a derived effect decides what concurrent access means for its own state.
//
// States of an instance, as each operation below names them: created (by `main`), open
// (after request 0), active (between request 12 with a value other than 0 and request 12
// with 0) and closed (request 1, the last call). "During a block" means while a process
// entry runs on the audio thread.
#pragma once

#include <stdint.h>

#include <atomic>

#include "host/PluginAbi.h"
#include "host/RequestTable.h"

class EditorBase;

// The virtual operations are declared in slot order: the position of each in the table of
// virtual operations (slot 0, the destructor, first; 46 in all).
// ExtendedEffect continues the table at slot 46.
class EffectBase {
 public:
  EffectBase(HostCallback callback, int32_t programCount, int32_t parameterCount);
  // Deletes the attached editor. Reached only through request 1, after close().
  virtual ~EffectBase();

  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  // Parameters, normalised 0..1. Any thread, in any state before closed, also during a
  // block and while another thread sets the same parameter.
  virtual void setParameter(int32_t index, float value);
  virtual float getParameter(int32_t index);
  // The editor's path for a user change: setParameter, then HostQuery 0 so the host
  // records the change. User-interface thread, while the editor is open.
  virtual void setParameterAndNotify(int32_t index, float value);

  // Audio thread, one call at a time, normally while active (an effect must still give
  // finite output when a careless host processes before activating). Adding:
  // output += effect; replacing: output = effect.
  virtual void processAdd(float** inputs, float** outputs, int32_t sampleFrames) = 0;
  virtual void processReplace(float** inputs, float** outputs, int32_t sampleFrames);

  // Requests 0 to 24 through requestTable(); any other code answers 0. User-interface
  // thread. Each operation below names its request and when a host may send it.
  virtual int32_t dispatch(int32_t request, int32_t index, int32_t value, void* ptr, float opt);
  // The rows of requests 0 to 24 (codes 16 to 18, 20 and 21 have none).
  static RequestTable<EffectBase> requestTable();

  // Request 0: the first request after `main`, once.
  virtual void open();
  // Request 1: the last call; no other entry runs during or after it. The entry then
  // deletes the effect.
  virtual void close();
  // Requests 3 and 2: any state before closed, also during a block (processing reads
  // the program through `currentProgram`).
  virtual int32_t getProgram();
  virtual void setProgram(int32_t program);
  // Requests 4 to 8: any state before closed, also during a block. They write
  // NUL-terminated text into host buffers of at least 65 bytes, never null (the table's
  // null-buffer rule answers 0 instead of calling them).
  virtual void setProgramName(char* text);
  virtual void getProgramName(char* text);
  virtual void getParameterLabel(int32_t index, char* text);
  virtual void getParameterDisplay(int32_t index, char* text);
  virtual void getParameterName(int32_t index, char* text);
  // Request 9: any state before closed.
  virtual float getMeterLevel();
  // Requests 23 and 24 (onRequestNN: the hook of request code NN, whose meaning is the
  // host's): any state before closed; ptr may be null.
  virtual int32_t onRequest23(void* ptr, bool flag);
  virtual int32_t onRequest24(void* ptr, int32_t value, bool flag);
  // Requests 10 and 11: while not active, never during a block (hosts send them before
  // activating); any value, including 0 and non-finite rates.
  virtual void setSampleRate(float rate);
  virtual void setBlockSize(int32_t size);
  // Request 12 with value 0, then with any other value: switching processing off and on
  // resets what processing keeps between blocks, so it must not arrive during a block.
  virtual void deactivate();
  virtual void activate();

  // Descriptor setters for derived effects. A flag setter changes only its own bit;
  // setFlagBitN sets bit N of the descriptor's flags word (kFlagBitN).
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
  // queryHostN sends host query code N; queryHost4Value0 and queryHost4Value1 both send
  // query 4, with value 0 and 1.
  virtual int32_t getHostVersion();  // query 1; 1 when the host answers 0 or is absent
  virtual int32_t queryHost2();
  virtual int32_t hostIdle();                    // query 3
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
  // Requests 13, 14, 15 and 19, and 59 to 61 of ExtendedEffect, go to the attached editor
  // (answer 0 without one). User-interface thread: 14 opens the editor in the host's
  // window, 19 (the host's idle timer) and 59 to 61 come while it is open, 15 closes it.
  EditorBase* editor = nullptr;
  // Between an accepted request 14 and the next 15: a second 14 closes the editor first, and
  // 15 reaches an editor only while it is open.
  bool editorShown = false;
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
extern const char kHugeText[];      // " Huge!  "
extern const char kMinusInfText[];  // "  -oo   "
