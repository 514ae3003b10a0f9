// The program icon read through the system's icon functions, compared pixel
// by pixel with the .ico file the build generated (linked in as raw data).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/program_icon.hpp"
#include "platform/windows/program_icon_resource.hpp"

namespace {

// Resource ids in the test executable: the program icon's raw .ico bytes, an icon whose colour has
// no alpha, and that icon's raw .ico bytes.
constexpr int kIconFileData = 200;
constexpr int kNoAlphaIcon = 201;
constexpr int kNoAlphaIconFileData = 202;

// Returns the bytes of an RCDATA resource in this executable, or empty when no resource has the
// id.
std::string resource_bytes(int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return std::string(static_cast<const char*>(LockResource(loaded)),
                     SizeofResource(nullptr, found));
}

// Copies four bytes in host order, which avoids an unaligned read at an arbitrary offset.
uint32_t read_u32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The RGBA image of `size` pixels in an .ico file of 32-bit BMP images;
// alpha from the mask when `alpha_from_mask`.
std::vector<uint8_t> expected_rgba(const std::string& ico, int size, bool alpha_from_mask) {
  // The image count is at byte 4 of the .ico header. Each 16-byte directory entry follows the
  // 6-byte header, with the width in byte 0 (0 means 256) and the image offset at byte 12.
  uint16_t count;
  std::memcpy(&count, ico.data() + 4, 2);
  for (int i = 0; i < count; ++i) {
    size_t entry = 6 + 16 * i;
    int width = static_cast<uint8_t>(ico[entry]);
    if ((width == 0 ? 256 : width) != size) continue;
    size_t offset = read_u32(ico, entry + 12);
    // A BITMAPINFOHEADER begins with its own size, so adding that size skips to the pixels.
    size_t pixels = offset + read_u32(ico, offset);  // after BITMAPINFOHEADER
    // The 1-bit AND mask follows the colour data. Each mask row is padded to 4 bytes: 32 pixels
    // take 4 bytes, and 48 pixels take (79 / 32) * 4 = 8.
    size_t mask = pixels + size_t(size) * size * 4;
    size_t mask_stride = ((size + 31) / 32) * 4;
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
      int source_row = size - 1 - y;  // stored bottom-up
      for (int x = 0; x < size; ++x) {
        const auto* bgra = reinterpret_cast<const uint8_t*>(ico.data()) + pixels +
                           (size_t(source_row) * size + x) * 4;
        uint8_t* out = &rgba[(size_t(y) * size + x) * 4];
        // BMP pixels are stored as B, G, R, A and are reordered to R, G, B, A here.
        out[0] = bgra[2];
        out[1] = bgra[1];
        out[2] = bgra[0];
        out[3] = bgra[3];
        if (alpha_from_mask) {
          uint8_t bits = static_cast<uint8_t>(ico[mask + source_row * mask_stride + x / 8]);
          // A set mask bit marks a transparent pixel. The highest bit of each byte is the leftmost
          // of its eight pixels.
          out[3] = (bits & (0x80 >> (x % 8))) ? 0 : 255;
        }
      }
    }
    return rgba;
  }
  // Empty when no image in the file has the asked size.
  return {};
}

// Returns the first index where the bytes differ, the shorter length when one vector is a prefix
// of the other, or SIZE_MAX when they are equal.
size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

TEST(ProgramIcon, MatchesTheGeneratedImageAtEachAskedSize) {
  const std::string ico = resource_bytes(kIconFileData);
  ASSERT_FALSE(ico.empty());
  for (int size : {32, 48}) {
    auto icon = platform::win::load_icon_resource_rgba(32512, size, size);
    ASSERT_TRUE(icon.has_value()) << size;
    EXPECT_EQ(icon->width, uint32_t(size));
    EXPECT_EQ(icon->height, uint32_t(size));
    // 32 × 32 × 4 = 4096 bytes and 48 × 48 × 4 = 9216 bytes.
    ASSERT_EQ(icon->rgba.size(), size_t(size) * size * 4) << "4,096 / 9,216 bytes";
    auto expected = expected_rgba(ico, size, false);
    EXPECT_EQ(first_difference(icon->rgba, expected), SIZE_MAX) << "at size " << size;
  }
}

TEST(ProgramIcon, DefaultIconUsesTheSystemIconMetrics) {
  auto icon = platform::load_program_icon();
  ASSERT_TRUE(icon.has_value());
  // The expected size comes from the system icon metric passed through the same mapping the
  // program uses.
  int size = platform::win::icon_size_from_metric(GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon->width, uint32_t(size));
  EXPECT_EQ(icon->height,
            uint32_t(platform::win::icon_size_from_metric(GetSystemMetrics(SM_CYICON))));
  EXPECT_EQ(icon->rgba, expected_rgba(resource_bytes(kIconFileData), size, false));
}

TEST(ProgramIcon, TransparencyComesFromTheMaskWhenTheColourHasNoAlpha) {
  // This icon is read with alpha taken from the mask, because its colour data has no alpha.
  auto icon = platform::win::load_icon_resource_rgba(kNoAlphaIcon, 32, 32);
  ASSERT_TRUE(icon.has_value());
  auto expected = expected_rgba(resource_bytes(kNoAlphaIconFileData), 32, true);
  EXPECT_EQ(first_difference(icon->rgba, expected), SIZE_MAX);
  // The design has both opaque and transparent pixels.
  EXPECT_EQ(icon->rgba[3], 0);
  // Byte 3 is the alpha of the top-left pixel; (16 * 32 + 16) * 4 + 3 is the alpha of pixel (16,
  // 16), the centre of the image.
  EXPECT_EQ(icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(ProgramIcon, MissingResourceGivesNoIcon) {
  EXPECT_FALSE(platform::win::load_icon_resource_rgba(999, 32, 32).has_value());
}

// Metrics of zero or below fall back to 32; positive metrics pass through unchanged.
TEST(ProgramIcon, MetricsBelowOneBecome32) {
  const std::pair<int, int> cases[] = {{0, 32}, {-4, 32}, {1, 1}, {32, 32}, {48, 48}};
  for (auto [metric, size] : cases) EXPECT_EQ(platform::win::icon_size_from_metric(metric), size);
}

}  // namespace
