#pragma once
// The hand-over message on the local socket: a frame of the data id (u32),
// the payload length (u32), both little-endian, then the payload bytes as
// the sender built them. The receiver answers with the u32 value 1 once the
// message has been handled (or ignored, for unknown data ids).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/common/handover_message.hpp"

namespace platform::linux_impl {

inline constexpr size_t kHandoverFrameHeaderSize = 8;
// Command lines are far smaller; anything larger is refused unread.
inline constexpr uint32_t kMaxHandoverPayloadSize = 1u << 20;
inline constexpr uint32_t kHandoverAnswer = 1;
inline constexpr size_t kHandoverAnswerSize = 4;

std::string encode_handover_frame(const HandoverMessage& message);
std::string encode_handover_answer();

// Collects one frame from bytes that arrive in chunks.
class HandoverFrameReader {
 public:
  enum class State { kIncomplete, kComplete, kTooLarge };

  // Takes bytes up to the end of the frame and returns how many it used.
  size_t feed(std::string_view bytes);
  State state() const { return state_; }
  // The complete message; valid once state() is kComplete.
  const HandoverMessage& message() const { return message_; }

 private:
  State state_ = State::kIncomplete;
  std::string header_;
  uint32_t payload_size_ = 0;
  HandoverMessage message_;
};

}  // namespace platform::linux_impl
