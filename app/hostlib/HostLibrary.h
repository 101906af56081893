// Our side of the plug-in boundary: loads a library of this ABI, creates instances through
// its `main`, answers and records the queries they send, and drives the host's steps
// (start-up, processing, parameters, programs, texts, editor requests, shut-down).
// Used by brakkel-host and by the tests that exercise a real library.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/PluginAbi.h"

namespace hostlib {

// A four-character code as people read it: "'QorP' (0x516F7250)", or the hex alone when a
// byte is not printable.
std::string fourCharText(int32_t code);

// Empty when `found`, a descriptor's first word, is the one this host was built to expect;
// else one sentence naming both words.
std::string descriptorWordProblem(int32_t found);

// One query a plug-in sent, with the answer it got.
struct QueryRecord {
  PluginDescriptor* descriptor;
  int32_t code;
  int32_t index;
  int32_t value;
  void* ptr;
  float opt;
  int32_t answer;
};

// Answers queries and records them. Thread-safe: queries may arrive from any thread.
class Host {
 public:
  // What a host answers to query 1 unless told otherwise.
  static constexpr int32_t kHostVersion = 2400;

  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Decides the answer to each query; the default answers kHostVersion to query 1 and 0
  // to everything else. Called without the recording lock held, so it may re-enter the
  // plug-in.
  void setResponder(std::function<int32_t(const QueryRecord&)> responder);

  std::vector<QueryRecord> queries() const;
  size_t countOf(int32_t code) const;
  void clearQueries();

  // The C function handed to `main`; it routes each query to the Host owning the instance.
  static HostCallback callback();

  int32_t answer(QueryRecord record);

 private:
  mutable std::mutex mutex_;
  std::vector<QueryRecord> queries_;
  std::function<int32_t(const QueryRecord&)> responder_;
};

class PluginInstance;

// Lets go of an instance whose descriptor cannot be trusted (a wrong first word), without a
// request: not even request 1 is sent. It stays allocated and reachable, so that a leak
// checker does not count this choice as a fault.
void abandonInstance(std::unique_ptr<PluginInstance> instance);

// A loaded plug-in library. Unloads when destroyed.
class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and finds its `main`. On failure answers false with a reason.
  bool load(const std::string& path, std::string* error);
  void unload();
  bool loaded() const { return handle_ != nullptr; }
  PluginMainEntry mainEntry() const { return main_; }
  void* nativeHandle() const { return handle_; }

 private:
  void* handle_ = nullptr;
  PluginMainEntry main_ = nullptr;
};

// One effect instance. Destroying it sends request 1 unless close() already did.
class PluginInstance {
 public:
  // Calls `main` with `host`'s callback. Null when `main` answers null.
  static std::unique_ptr<PluginInstance> create(const PluginLibrary& library, Host& host);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  PluginDescriptor* descriptor() const { return descriptor_; }
  Host& host() const { return host_; }

  int32_t dispatch(int32_t request, int32_t index = 0, int32_t value = 0,
                   void* ptr = nullptr, float opt = 0.0f);
  void setParameter(int32_t index, float value);
  float getParameter(int32_t index);
  void processReplace(float** inputs, float** outputs, int32_t frames);
  void processAdd(float** inputs, float** outputs, int32_t frames);

  // Step 3: sample rate, block size, processing on.
  void start(float sampleRate, int32_t blockSize);
  // Processing off (request 12 with 0).
  void stop();
  // Request 1: the instance is gone afterwards; answers what the entry answered.
  int32_t close();
  bool closed() const { return descriptor_ == nullptr; }

  // Texts read through the text requests, into buffers far larger than the 65 bytes a
  // plug-in may use.
  std::string parameterName(int32_t index);
  std::string parameterLabel(int32_t index);
  std::string parameterDisplay(int32_t index);
  std::string programName();
  // Request 29; empty when the plug-in answers 0.
  std::string programNameAt(int32_t index);
  void setProgramName(const std::string& name);
  int32_t program();
  void setProgram(int32_t program);
  std::string vendorText();
  std::string productText();

 private:
  PluginInstance(PluginDescriptor* descriptor, Host& host, uint64_t registration);
  std::string readText(int32_t request, int32_t index, int32_t value = 0);

  PluginDescriptor* descriptor_;
  Host& host_;
  uint64_t registration_;  // this instance's entry in the query routing table
};

}  // namespace hostlib
