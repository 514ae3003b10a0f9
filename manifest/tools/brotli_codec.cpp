/*
 * Wraps the Brotli library. brotli_compress sizes its output with the encoder's bound and
 * compresses in one call. decodes_to runs the decoder through a 64 KiB window and compares each
 * piece with the expected bytes as it is produced.
 */
#include "manifest/tools/brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace manifest {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::string brotli_compress(std::string_view plain, BrotliSettings settings) {
  size_t capacity = BrotliEncoderMaxCompressedSize(plain.size());
  // The bound is zero when it cannot be given for this size; the encoder then gets the plain size
  // plus 1024 bytes.
  if (capacity == 0) capacity = plain.size() + 1024;
  std::string out(capacity, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(settings.quality, settings.window_bits, BROTLI_MODE_GENERIC,
                             plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

bool decodes_to(std::string_view stored, std::string_view plain) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return false;
  std::array<uint8_t, 64 * 1024> window;
  size_t avail_in = stored.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stored.data());
  size_t matched = 0;
  for (;;) {
    size_t avail_out = window.size();
    uint8_t* next_out = window.data();
    const BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                                &avail_out, &next_out, nullptr);
    const size_t produced = window.size() - avail_out;
    // Checks that the piece fits in what is left of plain before comparing, so output longer than
    // plain fails without reading past its end.
    if (produced > plain.size() - matched) return false;
    if (produced != 0 && std::memcmp(window.data(), plain.data() + matched, produced) != 0)
      return false;
    matched += produced;
    // Success also needs all input used and all of plain matched, so trailing bytes and a short
    // stream both fail.
    if (r == BROTLI_DECODER_RESULT_SUCCESS) return avail_in == 0 && matched == plain.size();
    // An error, or a stream cut short that wants more than there is.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return false;
  }
}

}  // namespace manifest
