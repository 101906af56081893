#include "app/hostlib/PluginSession.h"

#include <stdio.h>

namespace app {

std::unique_ptr<PluginSession> PluginSession::open(const std::string& path, std::string* error) {
  // A missing file gets a plain message rather than the loader's wording.
  if (FILE* file = fopen(path.c_str(), "rb")) {
    fclose(file);
  } else {
    *error = "no such plug-in file: " + path;
    return nullptr;
  }
  std::unique_ptr<PluginSession> session(new PluginSession);
  session->path_ = path;
  if (!session->library_.load(path, error)) return nullptr;
  session->instance_ = hostlib::PluginInstance::create(session->library_, session->host_);
  if (!session->instance_) {
    *error = path + ": the plug-in's main answered null (it declined to create an instance)";
    return nullptr;
  }
  const PluginDescriptor* d = session->instance_->descriptor();
  const std::string wrongWord = hostlib::descriptorWordProblem(d->magic);
  if (!wrongWord.empty()) {
    // Without the word nothing else in the record can be trusted, not even request 1.
    hostlib::abandonInstance(std::move(session->instance_));
    *error = path + ": " + wrongWord;
    return nullptr;
  }
  if (!d->dispatchEntry || !d->processAddEntry || !d->processReplaceEntry ||
      !d->setParameterEntry || !d->getParameterEntry) {
    hostlib::abandonInstance(std::move(session->instance_));
    *error = path + ": the descriptor lacks an entry point";
    return nullptr;
  }
  return session;
}

PluginSession::~PluginSession() { instance_.reset(); }

}  // namespace app
