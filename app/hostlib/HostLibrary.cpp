/*
 * Connects a loaded plug-in library to a Host. PluginLibrary opens the library and finds `main`;
 * PluginInstance::create calls `main` with a single C callback, and later instance calls go to the
 * entry functions in the returned descriptor. The callback receives only a descriptor, so a
 * process-wide registry maps each descriptor to its Host. While `main` runs, before the descriptor
 * exists, a thread-local pending host answers instead. Host answers each query through a
 * replaceable responder and records it under its own mutex. Closing an instance or destroying its
 * Host removes the matching registry entries.
 */
#include "app/hostlib/HostLibrary.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <map>

#include "app/hostlib/DynamicLibrary.h"

namespace hostlib {

namespace {

// The callback carries no user data, so instances are found by their descriptor. During
// `main` the descriptor does not exist yet: the creating thread's pending host answers.
// A descriptor's address is reused once its instance is freed, possibly by an instance
// another thread creates before the closing one unregisters: each registration carries a
// number of its own, and only the registration that is still the closer's is removed.
struct Registration {
  Host* host;
  // Taken from gRegistrations, so each registration gets its own number.
  uint64_t number;
};
// Guards gRegistry and gRegistrations.
std::mutex gRegistryMutex;
std::map<PluginDescriptor*, Registration> gRegistry;
uint64_t gRegistrations = 0;
// Non-null only while create is calling `main` on this thread.
thread_local Host* tPendingHost = nullptr;

// A registered descriptor wins; otherwise the pending host answers, and with neither the result is
// null.
Host* hostFor(PluginDescriptor* descriptor) {
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find(descriptor);
    if (it != gRegistry.end()) return it->second.host;
  }
  return tPendingHost;
}

int32_t BRAKKEL_CDECL routeQuery(PluginDescriptor* descriptor, int32_t code, int32_t index,
                                 int32_t value, void* ptr, float opt) {
  Host* host = hostFor(descriptor);
  if (host == nullptr) return 0;
  // The registry lock is already released here, so a responder may create or close instances;
  // answer 0 is a placeholder that Host::answer fills in.
  return host->answer(QueryRecord{descriptor, code, index, value, ptr, opt, 0});
}

uint64_t registerInstance(PluginDescriptor* descriptor, Host* host) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  // Numbers start at 1; create passes 0 only when there is no descriptor, and then it makes no
  // instance.
  const uint64_t number = ++gRegistrations;
  // A reused descriptor address overwrites the older entry along with its number.
  gRegistry[descriptor] = Registration{host, number};
  return number;
}

void unregisterInstance(PluginDescriptor* descriptor, uint64_t number) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto it = gRegistry.find(descriptor);
  // A closer holding number 4 leaves alone entry 5, which a newer instance registered at the same
  // address.
  if (it != gRegistry.end() && it->second.number == number) gRegistry.erase(it);
}

}  // namespace

std::string fourCharText(int32_t code) {
  const uint32_t u = static_cast<uint32_t>(code);
  std::string text;
  bool printable = true;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // Bytes are taken from most to least significant, so 0x516F7250 reads 'QorP'; one unprintable
    // byte leaves only the hex.
    const unsigned char c = static_cast<unsigned char>(u >> shift);
    printable = printable && isprint(c);
    text += static_cast<char>(c);
  }
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08X", u);
  return printable ? "'" + text + "' (" + hex + ")" : std::string(hex);
}

std::string descriptorWordProblem(int32_t found) {
  if (found == kDescriptorMagic) return std::string();
  return "the descriptor's first word is " + fourCharText(found) + " where this host expects " +
         fourCharText(kDescriptorMagic) +
         " (a library and a host built with different BRAKKEL_DESCRIPTOR_MAGIC words, or no "
         "plug-in of this kind)";
}

void abandonInstance(std::unique_ptr<PluginInstance> instance) {
  static std::mutex mutex;
  // Allocated with new and never freed, so the abandoned instances stay reachable. They are
  // released without running their destructors, so no request is sent.
  static std::vector<PluginInstance*>* abandoned = new std::vector<PluginInstance*>;
  std::lock_guard<std::mutex> lock(mutex);
  abandoned->push_back(instance.release());
}

Host::Host() {
  // Query hostVersion gets kHostVersion; every other query gets 0.
  responder_ = [](const QueryRecord& q) { return q.code == HostQuery::hostVersion ? kHostVersion : 0; };
}

// Drops every registration naming this Host, so routeQuery no longer reaches it for descriptors of
// instances still alive.
Host::~Host() {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  for (auto it = gRegistry.begin(); it != gRegistry.end();) {
    it = it->second.host == this ? gRegistry.erase(it) : std::next(it);
  }
}

void Host::setResponder(std::function<int32_t(const QueryRecord&)> responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

int32_t Host::answer(QueryRecord record) {
  std::function<int32_t(const QueryRecord&)> responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The responder is copied under the lock and called outside it, so re-entrant queries do not
    // deadlock. A concurrent setResponder does not affect this call.
    responder = responder_;
  }
  // An empty responder answers 0.
  record.answer = responder ? responder(record) : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // Appended after answering, so nested queries appear before the one that caused them.
  queries_.push_back(record);
  return record.answer;
}

std::vector<QueryRecord> Host::queries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_;
}

size_t Host::countOf(int32_t code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const QueryRecord& q : queries_) n += q.code == code ? 1 : 0;
  return n;
}

void Host::clearQueries() {
  std::lock_guard<std::mutex> lock(mutex_);
  queries_.clear();
}

HostCallback Host::callback() { return routeQuery; }

PluginLibrary::~PluginLibrary() { unload(); }

bool PluginLibrary::load(const std::string& path, std::string* error) {
  // Any library already loaded is unloaded first, even if this load fails.
  unload();
  std::string reason;
  void* handle = openDynamicLibrary(path, &reason);
  if (handle == nullptr) {
    if (error) *error = "cannot load " + path + ": " + reason;
    return false;
  }
  void* symbol = findDynamicSymbol(handle, "main");
  if (symbol == nullptr) {
    // Without `main` the handle is closed and the library stays unloaded.
    closeDynamicLibrary(handle);
    if (error) *error = path + " exports no function named main";
    return false;
  }
  handle_ = handle;
  main_ = reinterpret_cast<PluginMainEntry>(symbol);
  return true;
}

void PluginLibrary::unload() {
  if (handle_) closeDynamicLibrary(handle_);
  handle_ = nullptr;
  main_ = nullptr;
}

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginLibrary& library,
                                                       Host& host) {
  if (!library.mainEntry()) return nullptr;
  // The previous value is restored afterwards, so a create nested inside a responder hands the
  // outer create its pending host back.
  Host* previous = tPendingHost;
  tPendingHost = &host;
  PluginDescriptor* descriptor = library.mainEntry()(Host::callback());
  // Registered before the pending host is cleared, leaving no moment when this instance's queries
  // cannot be routed.
  const uint64_t registration = descriptor ? registerInstance(descriptor, &host) : 0;
  tPendingHost = previous;
  if (!descriptor) return nullptr;
  return std::unique_ptr<PluginInstance>(new PluginInstance(descriptor, host, registration));
}

PluginInstance::PluginInstance(PluginDescriptor* descriptor, Host& host, uint64_t registration)
    : descriptor_(descriptor), host_(host), registration_(registration) {}

PluginInstance::~PluginInstance() {
  if (!closed()) close();
}

int32_t PluginInstance::dispatch(int32_t request, int32_t index, int32_t value, void* ptr,
                                 float opt) {
  // Each call goes straight to the descriptor's entry function, on the caller's thread.
  return descriptor_->dispatchEntry(descriptor_, request, index, value, ptr, opt);
}

void PluginInstance::setParameter(int32_t index, float value) {
  descriptor_->setParameterEntry(descriptor_, index, value);
}

float PluginInstance::getParameter(int32_t index) {
  return descriptor_->getParameterEntry(descriptor_, index);
}

void PluginInstance::processReplace(float** inputs, float** outputs, int32_t frames) {
  descriptor_->processReplaceEntry(descriptor_, inputs, outputs, frames);
}

void PluginInstance::processAdd(float** inputs, float** outputs, int32_t frames) {
  descriptor_->processAddEntry(descriptor_, inputs, outputs, frames);
}

void PluginInstance::start(float sampleRate, int32_t blockSize) {
  // Sample rate and block size are sent before processing is switched on.
  dispatch(HostRequest::setSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(HostRequest::setBlockSize, 0, blockSize);
  dispatch(HostRequest::setActive, 0, 1);
}

void PluginInstance::stop() { dispatch(HostRequest::setActive, 0, 0); }

int32_t PluginInstance::close() {
  PluginDescriptor* descriptor = descriptor_;
  // Keep routing queries sent while closing; forget the descriptor once it is gone.
  int32_t answer = descriptor->dispatchEntry(descriptor, HostRequest::close, 0, 0, nullptr, 0.0f);
  unregisterInstance(descriptor, registration_);
  descriptor_ = nullptr;
  return answer;
}

std::string PluginInstance::readText(int32_t request, int32_t index, int32_t value) {
  char buffer[1024];
  // Zeroed so a plug-in that writes nothing yields an empty string; the last byte is forced to 0
  // so text left unterminated still ends inside the buffer.
  memset(buffer, 0, sizeof buffer);
  dispatch(request, index, value, buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::string PluginInstance::parameterName(int32_t index) {
  return readText(HostRequest::getParameterName, index);
}

std::string PluginInstance::parameterLabel(int32_t index) {
  return readText(HostRequest::getParameterLabel, index);
}

std::string PluginInstance::parameterDisplay(int32_t index) {
  return readText(HostRequest::getParameterDisplay, index);
}

std::string PluginInstance::programName() { return readText(HostRequest::getProgramName, 0); }

std::string PluginInstance::programNameAt(int32_t index) {
  char buffer[1024];
  memset(buffer, 0, sizeof buffer);
  // The value passed is -1; an answer of 0 gives an empty string whatever was written.
  if (dispatch(HostRequest::getProgramNameAt, index, -1, buffer) == 0) return std::string();
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

void PluginInstance::setProgramName(const std::string& name) {
  char buffer[1024];
  memset(buffer, 0, sizeof buffer);
  // Copies at most 1023 bytes into the zeroed buffer, so the name stays terminated and longer
  // names are cut.
  strncpy(buffer, name.c_str(), sizeof buffer - 1);
  dispatch(HostRequest::setProgramName, 0, 0, buffer);
}

int32_t PluginInstance::program() { return dispatch(HostRequest::getProgram); }

void PluginInstance::setProgram(int32_t program) {
  dispatch(HostRequest::setProgram, 0, program);
}

std::string PluginInstance::vendorText() {
  char buffer[1024];
  memset(buffer, 0, sizeof buffer);
  // An answer of 0 gives an empty string whatever was written.
  if (dispatch(HostRequest::getVendorText, 0, 0, buffer) == 0) return std::string();
  return buffer;
}

std::string PluginInstance::productText() {
  char buffer[1024];
  memset(buffer, 0, sizeof buffer);
  if (dispatch(HostRequest::getProductText, 0, 0, buffer) == 0) return std::string();
  return buffer;
}

}  // namespace hostlib
