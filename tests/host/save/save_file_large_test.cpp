// A long exported image: 200 MB through lx_save_file to a file in /tmp.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/host/save/save_test_support.hpp"

namespace {

using namespace save_test;

// Only the first byte of each 4096-byte page is set, to the page index cut to 8 bits, so page 256
// reads 0 again. A shifted, dropped or repeated page changes that first byte. The last byte of the
// body is marked 0xEE to catch a short tail.
TEST(LxSaveFileLarge, TwoHundredMegabytesArriveWhole) {
  constexpr size_t kSize = size_t{200} << 20;
  ScratchFolder folder;
  const auto target = folder / "long-image.png";
  hostkit::Bytes body(kSize);
  for (size_t i = 0; i < kSize; i += 4096) body[i] = static_cast<uint8_t>(i >> 12);
  body.back() = 0xEE;
  DialogStandIn dialog([&](const auto&) { return path_choice(target); });

  const PageAnswer answer = save(make_app(), make_save_request({std::move(body)}));

  EXPECT_EQ(answer.value, true);
  ASSERT_EQ(std::filesystem::file_size(target), kSize);
  std::ifstream in(target, std::ios::binary);
  std::vector<char> page(4096);
  bool same = true;
  for (size_t i = 0; i < kSize && same; i += 4096) {
    in.read(page.data(), page.size());
    same = static_cast<uint8_t>(page[0]) == static_cast<uint8_t>(i >> 12);
  }
  EXPECT_TRUE(same);
  // When every page matched, page still holds the last 4096 bytes read, so its final byte is the
  // file's last byte.
  EXPECT_EQ(static_cast<uint8_t>(page.back()), 0xEE);
}

}  // namespace
