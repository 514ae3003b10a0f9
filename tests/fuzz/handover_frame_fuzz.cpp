// Feeds arbitrary bytes, cut into arbitrary chunks, to the hand-over frame
// reader and decodes whatever frame it completes, as the first instance
// does with what a local peer sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/common/handover_message.hpp"
#include "platform/linux/handover_frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size, like reads of varying length.
  const size_t chunk = size_t(data[0]) + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  platform::linux_impl::HandoverFrameReader reader;
  using State = platform::linux_impl::HandoverFrameReader::State;
  size_t offset = 0;
  while (reader.state() == State::kIncomplete && offset < bytes.size()) {
    const size_t used = reader.feed(bytes.substr(offset, chunk));
    if (used == 0) __builtin_trap();  // no progress while incomplete
    offset += used;
  }
  if (reader.state() == State::kComplete) {
    const auto& message = reader.message();
    if (message.payload.size() > platform::linux_impl::kMaxHandoverPayloadSize) __builtin_trap();
    platform::HandedOverCommandLine decoded;
    if (platform::decode_handover_message(message, decoded)) {
      // What the sender encodes from the decoded texts decodes to the same.
      platform::HandedOverCommandLine again;
      platform::decode_handover_message(
          {platform::kHandoverDataId,
           platform::encode_handover_payload(decoded.working_directory, decoded.args)},
          again);
      if (message.data_id == platform::kHandoverDataId &&
          (again.args != decoded.args || again.working_directory != decoded.working_directory)) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
