/*
 * Gives the manifest library a program-icon loader that returns whatever stub::program_icon holds.
 * It also gives a fail_fast that prints the message to stderr and ends the process at once with
 * status 134.
 */
#include "tests/manifest/platform_stubs.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/process.hpp"
#include "platform/program_icon.hpp"

namespace stub {
std::optional<manifest::Icon> program_icon;
}

namespace platform {

std::optional<manifest::Icon> load_program_icon() { return stub::program_icon; }

void fail_fast(std::string_view message) {
  // The message is printed with an explicit length, so it needs no terminating null.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit skips atexit handlers and static destructors. stderr is flushed just before because of
  // that.
  std::_Exit(134);
}

}  // namespace platform
