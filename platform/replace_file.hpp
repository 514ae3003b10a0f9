#pragma once
// Replacing a file's whole content so that a failure never destroys it: the
// bytes go to a new file beside the target, reach the disk, and only then
// take the target's place.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace platform {

// Raised by a write that makes no progress (the system accepted no bytes).
inline constexpr std::string_view kShortWriteText = "failed to write whole buffer";

// The write(2) the writer uses; a seam so that tests can fail a write part-way.
using WriteSyscall = std::function<ssize_t(int fd, const void* data, size_t size)>;

// Whether a target that cannot be replaced through a new file (a device, a
// pipe, a file in a folder the user may not write to) takes the bytes in
// place. kRefused, for a file the program keeps for itself: nothing is ever
// written in place; an odd file at the name itself is replaced by the new
// one, one behind a link is left alone with an error.
enum class InPlaceWrite { kAllowed, kRefused };

// Makes `target` hold exactly `bytes`, creating it when absent.
// - Links of the last component are followed here, so that a link stays a
//   link; one that another user planted in a shared folder is refused
//   (see linux/link_following.hpp).
// - An existing target must be writable now: a read-only or locked file fails
//   with the system's error text and is left alone.
// - A regular file is replaced through a new file in the same folder,
//   unnamed while it is written (a named hidden one where the file system
//   has no unnamed files), flushed to disk and only then renamed over the
//   target; it gets the target's permissions (or the umask's for a new
//   file). On any failure the new file goes and the target keeps its old
//   content; a process killed while writing leaves nothing behind.
// - Where no file can be created beside the target (a folder the user may not
//   write to) and for anything but a regular file (a device, a pipe), the
//   bytes are written into the target in place; with InPlaceWrite::kRefused
//   such a target is left alone and the write fails.
util::Status replace_file_contents(const std::filesystem::path& target,
                                   std::span<const uint8_t> bytes,
                                   InPlaceWrite in_place = InPlaceWrite::kAllowed,
                                   const WriteSyscall& write_syscall = {});

// The same for text.
inline util::Status replace_file_contents(const std::filesystem::path& target,
                                          std::string_view text,
                                          InPlaceWrite in_place = InPlaceWrite::kAllowed) {
  return replace_file_contents(
      target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), in_place);
}

}  // namespace platform
