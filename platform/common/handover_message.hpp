#pragma once
// The message a second launch hands to the running instance. Both platform
// back ends carry exactly these bytes (Win32: WM_COPYDATA; Linux: a local
// socket), so the codec is shared.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Data id of the form this program sends: working directory, then each
// argument preceded by one NUL byte.
inline constexpr uint32_t kHandoverDataId = 1543;
// Older form, accepted on receipt only: pieces separated by "|", ending at
// the first NUL byte.
inline constexpr uint32_t kHandoverLegacyDataId = 1542;

struct HandoverMessage {
  uint32_t data_id = kHandoverDataId;
  std::string payload;  // raw bytes
};

struct HandedOverCommandLine {
  std::vector<std::string> args;  // program path first, for messages of this program
  std::string working_directory;
};

// Builds the payload of data id 1543 from UTF-8 texts.
std::string encode_handover_payload(std::string_view working_directory,
                                    const std::vector<std::string>& args);

// Decodes a received message; false for data ids other than 1542 and 1543
// (which are answered with 1 and otherwise ignored).
bool decode_handover_message(const HandoverMessage& message, HandedOverCommandLine& out);

}  // namespace platform
