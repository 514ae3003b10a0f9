// A scheme request's body comes from a stream; the length its headers
// declare only sizes the buffer. Whatever that length says, the body is the
// stream's bytes, whole, or an error.

#include "backends/gtk/request_body.hpp"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using gtk::parse_declared_length;
using gtk::read_request_body;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  return bytes;
}

// Hands out all of `bytes` in one piece per read, as a memory stream does.
GInputStream* memory_stream(const std::vector<uint8_t>& bytes) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  return stream;
}

// A pipe written in small pieces by another thread: reads come back short.
class PipeStream {
 public:
  explicit PipeStream(std::vector<uint8_t> bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    stream_ = g_unix_input_stream_new(fds[0], TRUE);
    writer_ = std::thread([fd = fds[1], bytes = std::move(bytes)] {
      for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min<size_t>(1000, bytes.size() - at));
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  ~PipeStream() {
    g_object_unref(stream_);
    writer_.join();
  }
  GInputStream* get() const { return stream_; }

 private:
  GInputStream* stream_;
  std::thread writer_;
};

TEST(RequestBody, TheBodyIsTheStreamsWhateverTheDeclaredLength) {
  constexpr uint64_t kHuge = uint64_t{1} << 62;
  struct Case {
    size_t size;
    std::optional<uint64_t> declared;
  };
  const std::vector<Case> cases = {
      {0, std::nullopt},
      {0, 0},
      {0, 100},
      {1, std::nullopt},
      {1, 1},
      {16384, 16384},
      {16385, 16384},
      {300000, std::nullopt},
      {300000, 300000},
      {300000, 1},
      {300000, 0},
      {300000, 299999},
      {300000, 300001},
      {300000, kHuge},
      {3000001, 3000001},
      {3000001, 65536},
  };
  for (const auto& c : cases) {
    const auto bytes = pattern(c.size);
    const std::string label = "size " + std::to_string(c.size) + ", declared " +
                              (c.declared ? std::to_string(*c.declared) : std::string("none"));
    for (const bool piecewise : {false, true}) {
      SCOPED_TRACE(label + (piecewise ? ", short reads" : ", one read"));
      std::optional<PipeStream> pipe;
      GInputStream* stream = nullptr;
      if (piecewise) {
        pipe.emplace(bytes);
        stream = pipe->get();
      } else {
        stream = memory_stream(bytes);
      }
      auto body = read_request_body(stream, c.declared);
      if (!piecewise) g_object_unref(stream);
      ASSERT_TRUE(body.ok()) << body.error_message();
      EXPECT_TRUE(*body == bytes);
      // A true length sizes the buffer exactly, with no growth at the end;
      // room a longer declaration set aside is given back.
      if (c.declared && *c.declared >= c.size) {
        EXPECT_EQ(body->capacity(), c.size);
      }
    }
  }
}

TEST(RequestBody, AFailedReadFailsTheBodyInsteadOfCuttingItShort) {
  // A stream that fails at once: a read of a folder.
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  GInputStream* at_once = g_unix_input_stream_new(folder, TRUE);
  auto body = read_request_body(at_once, 10);
  g_object_unref(at_once);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error_message().rfind("failed to read the request body: ", 0), 0u)
      << body.error_message();

  // One that fails after a good part of the body: compressed data damaged
  // near its end gives bytes first, then an error.
  const auto bytes = pattern(2'000'000);
  GInputStream* source = memory_stream(bytes);
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 1);
  GInputStream* compressing = g_converter_input_stream_new(source, G_CONVERTER(compressor));
  auto compressed = read_request_body(compressing, std::nullopt);
  g_object_unref(compressing);
  g_object_unref(compressor);
  g_object_unref(source);
  ASSERT_TRUE(compressed.ok());
  ASSERT_GT(compressed->size(), 1000u);
  for (size_t i = compressed->size() - 200; i < compressed->size(); ++i) (*compressed)[i] ^= 0x5a;

  GInputStream* damaged = memory_stream(*compressed);
  GZlibDecompressor* decompressor = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB);
  GInputStream* midway = g_converter_input_stream_new(damaged, G_CONVERTER(decompressor));
  body = read_request_body(midway, bytes.size());
  g_object_unref(midway);
  g_object_unref(decompressor);
  g_object_unref(damaged);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error_message().rfind("failed to read the request body: ", 0), 0u)
      << body.error_message();
}

TEST(RequestBody, DeclaredLengthIsDigitsOnly) {
  struct Case {
    const char* value;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"52428800", 52428800},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5,5", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_declared_length(c.value), c.expected) << c.value;
}

}  // namespace
