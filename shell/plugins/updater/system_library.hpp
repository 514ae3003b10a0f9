#pragma once
// A system library opened on first use rather than mapped at start: found by
// its soname the way the loader finds the program's own libraries, and kept
// open for the rest of the process.

#include <string>

#include "util/result.hpp"

namespace hostkit {

class SystemLibrary {
 public:
  // Fails with the loader's reason when the library is missing or broken.
  static util::Result<SystemLibrary> open(const char* soname);

  // Points `slot` at the library's function `name`. A missing one leaves the
  // slot empty and is reported by status().
  template <typename Function>
  void bind(const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(find(name));
  }
  // The first function bind() did not find, as an error.
  util::Status status() const;

 private:
  SystemLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* find(const char* name);

  void* handle_;
  std::string soname_;
  std::string missing_;
};

}  // namespace hostkit
