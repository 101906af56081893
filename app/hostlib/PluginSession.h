// A loaded plug-in library with one started instance: what every brakkel-host command
// works on. Loading checks what the host relies on and says in one line what is wrong.
#pragma once

#include <memory>
#include <string>

#include "app/hostlib/HostLibrary.h"

namespace app {

class PluginSession {
 public:
  // Loads `path`, calls its `main` and checks the descriptor. Null with a reason when the
  // file is missing or no library, exports no `main`, `main` answers null, or the
  // descriptor lacks the magic or an entry point.
  static std::unique_ptr<PluginSession> open(const std::string& path, std::string* error);
  // The instance closes (request 1) before the library unloads.
  ~PluginSession();

  hostlib::PluginInstance& instance() { return *instance_; }
  const PluginDescriptor& descriptor() const { return *instance_->descriptor(); }
  hostlib::Host& host() { return host_; }
  const std::string& path() const { return path_; }

 private:
  PluginSession() = default;

  std::string path_;
  hostlib::PluginLibrary library_;
  hostlib::Host host_;
  std::unique_ptr<hostlib::PluginInstance> instance_;
};

}  // namespace app
