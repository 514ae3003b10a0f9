#pragma once
// The system's text for an error number, in the form the program reports it.

#include <string>

namespace platform::linux_impl {

// strerror text followed by " (os error N)", e.g.
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace platform::linux_impl
