/*
 * Implements SipHash-c-d through SipState, which holds the four state words, an 8-byte tail of
 * bytes not yet compressed and the running length. A caller makes a state, feeds it with write()
 * any number of times, calls finish() for the first output word and, for the 128-bit form only,
 * second() right after it for the other. siphash128, siphash64 and asset_path_hash each follow
 * that order.
 */
#include "manifest/siphash13.hpp"

#include <cstring>

namespace manifest {
namespace {

constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Incremental state so the length prefix and the path bytes are hashed as
// one message without copying them together.
// The 128-bit form differs from the 64-bit one in its start and its end.
enum class Width { k64, k128 };

class SipState {
 public:
  SipState(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, Width width)
      : c_(c_rounds), d_(d_rounds), wide_(width == Width::k128) {
    v0_ = k0 ^ 0x736f6d6570736575ULL;
    v1_ = k1 ^ 0x646f72616e646f6dULL;
    v2_ = k0 ^ 0x6c7967656e657261ULL;
    v3_ = k1 ^ 0x7465646279746573ULL;
    // This is the 128-bit variant's tweak of v1; together with the tweaks in finish() and
    // second(), it gives the two widths unrelated outputs for the same key.
    if (wide_) v1_ ^= 0xee;
  }

  void write(const unsigned char* p, size_t n) {
    total_ += n;
    while (n > 0) {
      // Fills the tail up to 8 bytes. For example, an 8-byte write followed by a 3-byte write
      // compresses one word, leaves 3 bytes in the tail and brings total_ to 11.
      size_t take = n < 8 - tail_len_ ? n : 8 - tail_len_;
      std::memcpy(tail_ + tail_len_, p, take);
      tail_len_ += take;
      p += take;
      n -= take;
      if (tail_len_ == 8) {
        compress(load_le(tail_, 8));
        tail_len_ = 0;
      }
    }
  }

  // Ends the message; returns the first output word. `second()` then gives
  // the second word of the 128-bit form.
  uint64_t finish() {
    // tail_len_ is below 8 here, so the leftover bytes fit in the low bytes and the shift keeps
    // only total_ mod 256 in the top byte. For example, 11 bytes give 0x0B in the top byte above
    // the 3 tail bytes.
    uint64_t b = (static_cast<uint64_t>(total_) << 56) | load_le(tail_, tail_len_);
    compress(b);
    v2_ ^= wide_ ? 0xee : 0xff;
    for (int i = 0; i < d_; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

  uint64_t second() {
    v1_ ^= 0xdd;
    for (int i = 0; i < d_; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static uint64_t load_le(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
  }

  void compress(uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < c_; ++i) round();
    v0_ ^= m;
  }

  void round() {
    v0_ += v1_;
    v1_ = rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotl(v0_, 32);
    v2_ += v3_;
    v3_ = rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotl(v2_, 32);
  }

  int c_, d_;
  bool wide_;
  uint64_t v0_, v1_, v2_, v3_;
  unsigned char tail_[8] = {};
  size_t tail_len_ = 0;
  size_t total_ = 0;
};

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

Hash128 siphash128(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes) {
  SipState s(c_rounds, d_rounds, k0, k1, Width::k128);
  s.write(bytes_of(bytes), bytes.size());
  Hash128 out;
  out.h1 = s.finish();
  out.h2 = s.second();
  return out;
}

uint64_t siphash64(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes) {
  SipState s(c_rounds, d_rounds, k0, k1, Width::k64);
  s.write(bytes_of(bytes), bytes.size());
  return s.finish();
}

Hash128 asset_path_hash(uint64_t key, std::string_view path) {
  SipState s(1, 3, 0, key, Width::k128);
  unsigned char length[8];
  uint64_t n = path.size();
  // The length is written little-endian whatever the host's byte order, so the build tool and the
  // reader hash the same bytes.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(n >> (8 * i));
  s.write(length, 8);
  s.write(bytes_of(path), path.size());
  Hash128 out;
  out.h1 = s.finish();
  out.h2 = s.second();
  return out;
}

}  // namespace manifest
