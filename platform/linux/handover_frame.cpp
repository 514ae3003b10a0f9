/*
 * Frames are written byte by byte in little-endian order, regardless of the host's byte order. The
 * reader first fills the 8-byte header across as many feed calls as needed, then the payload, and
 * stops at the end of the frame. Once a frame is complete or refused, feed takes nothing more.
 */
#include "platform/linux/handover_frame.hpp"

#include <algorithm>

namespace platform::linux_impl {
namespace {

// For example, 0x01020304 is appended as the bytes 04 03 02 01.
void append_u32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += char((value >> shift) & 0xFF);
}

// Needs at least 4 bytes; bytes[3] becomes the high byte, reversing append_u32.
uint32_t read_u32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(bytes[size_t(i)]);
  return value;
}

}  // namespace

std::string encode_handover_frame(const HandoverMessage& message) {
  std::string frame;
  frame.reserve(kHandoverFrameHeaderSize + message.payload.size());
  append_u32(frame, message.data_id);
  append_u32(frame, uint32_t(message.payload.size()));
  frame += message.payload;
  return frame;
}

std::string encode_handover_answer() {
  std::string answer;
  append_u32(answer, kHandoverAnswer);
  return answer;
}

size_t HandoverFrameReader::feed(std::string_view bytes) {
  size_t used = 0;
  if (state_ != State::kIncomplete) return used;
  // The header may arrive split: feeding 3 bytes and then 10 stores 3 bytes, then takes the
  // remaining 5 for the header before reading the payload.
  if (header_.size() < kHandoverFrameHeaderSize) {
    const size_t take = std::min(bytes.size(), kHandoverFrameHeaderSize - header_.size());
    header_.append(bytes.substr(0, take));
    used += take;
    if (header_.size() < kHandoverFrameHeaderSize) return used;
    message_.data_id = read_u32(header_);
    payload_size_ = read_u32(std::string_view(header_).substr(4));
    // The length is checked before the reserve, so a huge declared size allocates nothing.
    if (payload_size_ > kMaxHandoverPayloadSize) {
      state_ = State::kTooLarge;
      return used;
    }
    message_.payload.reserve(payload_size_);
  }
  // Bytes past the frame's end are left unused, and the returned count shows where they start; a
  // zero-length payload completes right after the header.
  const size_t take = std::min(bytes.size() - used, payload_size_ - message_.payload.size());
  message_.payload.append(bytes.substr(used, take));
  used += take;
  if (message_.payload.size() == payload_size_) state_ = State::kComplete;
  return used;
}

}  // namespace platform::linux_impl
