/*
 * Checks manifest's SipHash code in three ways. A published SipHash-2-4 vector tests the shared
 * rounds and padding. A Python reference script reads one case per line and prints the expected
 * 128-bit result as two hex words, which the test compares with siphash128. Last, asset_path_hash
 * must equal siphash128 over the path with its length prefixed.
 */
#include "manifest/siphash13.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/assets/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

// Two lowercase hex digits per byte, high nibble first: byte 0x3A becomes "3a".
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hex64(uint64_t v) {
  char buf[17];
  // Zero-padded to 16 digits so both halves line up with the reference output; the buffer holds 16
  // digits plus the terminator.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The original paper's SipHash-2-4 vector checks the rounds and the message
// padding shared by every variant.
TEST(SipHash, MatchesPublishedSipHash24Vector) {
  std::string msg;
  for (int i = 0; i < 15; ++i) msg += static_cast<char>(i);
  EXPECT_EQ(manifest::siphash64(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, msg),
            0xa129ca6149be45e5ULL);
}

// SipHash-1-3 with 128-bit output against an independent implementation, over
// every tail length and the length-prefixed form the table index hashes.
TEST(SipHash, SipHash13Wide_AgreesWithIndependentImplementation) {
  struct Case {
    uint64_t key;
    std::string message;
  };
  std::vector<Case> cases;
  std::string grow;
  // Each message is pushed before its next byte is appended, so case n has length n, from 0 to 33,
  // covering every tail length modulo 8 several times.
  for (int len = 0; len <= 33; ++len) {
    cases.push_back({0x0123456789abcdefULL * (len + 1), grow});
    grow += static_cast<char>(len * 37 + 11);
  }
  for (std::string path : {"/index.html", "/admin.html", "/assets/main-ihj5dXuu.js",
                           "/.well-known/apple-app-site-association", "/docs/草稿 1.txt"}) {
    std::string prefixed(8, '\0');
    // Eight-byte little-endian length before the path: "/index.html" is 11 bytes, so the prefix is
    // 11 followed by seven zero bytes.
    for (int i = 0; i < 8; ++i) prefixed[i] = static_cast<char>(path.size() >> (8 * i));
    cases.push_back({0x5eed5eed5eed5eedULL, prefixed + path});
  }

  std::ostringstream input;
  for (const Case& c : cases) {
    // The reference reads the same rounds, key words and output width passed to siphash128 below,
    // then the message in hex.
    input << "1 3 0 " << c.key << " 128 " << hex(c.message) << "\n";
  }
  auto tmp = asset_test::scratch_path("lorivex_siphash_cases");
  test_files::write_file(tmp, input.str());
  auto r = asset_test::run_command("python3 " + asset_test::shell_quote(SIPHASH_REFERENCE) + " < " +
                                   asset_test::shell_quote(tmp.string()));
  std::filesystem::remove(tmp);
  ASSERT_EQ(r.status, 0) << r.out;

  std::istringstream lines(r.out);
  // Output lines come back in input order, one per case, so they are read in step with the cases.
  for (const Case& c : cases) {
    std::string expected;
    std::getline(lines, expected);
    manifest::Hash128 h = manifest::siphash128(1, 3, 0, c.key, c.message);
    EXPECT_EQ(hex64(h.h1) + " " + hex64(h.h2), expected) << "message " << hex(c.message);
  }
  // The index hash is the same function over the length-prefixed path.
  const std::string path = "/index.html";
  std::string prefixed(8, '\0');
  prefixed[0] = static_cast<char>(path.size());
  manifest::Hash128 a = manifest::asset_path_hash(77, path);
  manifest::Hash128 b = manifest::siphash128(1, 3, 0, 77, prefixed + path);
  EXPECT_EQ(a.h1, b.h1);
  EXPECT_EQ(a.h2, b.h2);
}

}  // namespace
