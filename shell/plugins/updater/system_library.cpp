#include "shell/plugins/updater/system_library.hpp"

#include <dlfcn.h>

namespace hostkit {

util::Result<SystemLibrary> SystemLibrary::open(const char* soname) {
  // Never closed: its functions stay in use by later commands, and libraries
  // such as OpenSSL cannot be unloaded cleanly.
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return util::make_error(std::string("cannot load ") + soname + ": " +
                            (reason ? reason : "unknown error"));
  }
  return SystemLibrary(handle, soname);
}

void* SystemLibrary::find(const char* name) {
  void* symbol = ::dlsym(handle_, name);
  if (!symbol && missing_.empty()) missing_ = name;
  return symbol;
}

util::Status SystemLibrary::status() const {
  if (missing_.empty()) return {};
  return util::make_error("cannot load " + soname_ + ": it has no function " + missing_);
}

}  // namespace hostkit
