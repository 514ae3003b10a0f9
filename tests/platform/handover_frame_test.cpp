// The frame of the hand-over message as it is read off the socket.
#include "platform/linux/handover_frame.hpp"

#include <gtest/gtest.h>

namespace {

using namespace platform::linux_impl;
using State = HandoverFrameReader::State;

// A frame is a 4-byte data id, then a 4-byte payload length, both little-endian, then the payload.
// For example, 1543 is 0x0607, written 07 06 00 00, and length 2 is written 02 00 00 00. The
// answer is four bytes holding 1.
TEST(HandoverFrame, HeaderIsIdThenLengthLittleEndian) {
  EXPECT_EQ(encode_handover_frame({1543, "ab"}), std::string("\x07\x06\0\0\x02\0\0\0ab", 10));
  EXPECT_EQ(encode_handover_answer(), std::string("\x01\0\0\0", 4));
}

TEST(HandoverFrame, ReaderCollectsAFrameFedInAnyChunks) {
  const std::string payload("dir\0arg\0\xFF", 9);
  const std::string frame = encode_handover_frame({1542, payload}) + "next frame's bytes";
  // Chunk sizes cover feeding one byte at a time, splitting the 8-byte header, exactly one header,
  // and the whole frame at once. feed returns how many bytes it took and must stop at the frame's
  // end.
  for (size_t chunk : {1u, 3u, 7u, 8u, 64u}) {
    HandoverFrameReader reader;
    size_t offset = 0;
    while (reader.state() == State::kIncomplete && offset < frame.size()) {
      offset += reader.feed(std::string_view(frame).substr(offset, chunk));
    }
    ASSERT_EQ(reader.state(), State::kComplete) << chunk;
    EXPECT_EQ(offset, 8 + payload.size()) << "bytes after the frame are left unread";
    EXPECT_EQ(reader.message().data_id, 1542u);
    EXPECT_EQ(reader.message().payload, payload);
  }
}

TEST(HandoverFrame, LengthsUpToTheLimitAreAcceptedAndAboveRefused) {
  // Fed the header and two payload bytes, then four more bytes.
  const struct {
    uint32_t length;
    State state;
    size_t used_first;
    size_t used_more;
  } cases[] = {
      {0, State::kComplete, 8, 0},
      {kMaxHandoverPayloadSize, State::kIncomplete, 10, 4},
      {kMaxHandoverPayloadSize + 1, State::kTooLarge, 8, 0},
      {0xFFFFFFFF, State::kTooLarge, 8, 0},
  };
  for (const auto& c : cases) {
    std::string header = encode_handover_frame({1543, ""});
    // Overwrites header bytes 4 to 7 with the case's length, least significant byte first.
    for (int i = 0; i < 4; ++i) header[4 + i] = char((c.length >> (8 * i)) & 0xFF);
    HandoverFrameReader reader;
    // A zero-length frame completes on the header alone. At the limit, the reader takes the header
    // and both payload bytes, then all four more. Above the limit, it stops after the header and
    // takes nothing further.
    EXPECT_EQ(reader.feed(header + "zz"), c.used_first) << c.length;
    EXPECT_EQ(reader.state(), c.state) << c.length;
    EXPECT_EQ(reader.feed("more"), c.used_more) << c.length;
  }
}

}  // namespace
