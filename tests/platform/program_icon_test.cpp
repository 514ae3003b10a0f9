// The icon linked into the program decodes to RGBA rows from the top.
#include "platform/program_icon.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProgramIcon, DecodesTheEmbeddedImage) {
  const auto icon = platform::load_program_icon();
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->width, 256u);
  ASSERT_EQ(icon->height, 256u);
  ASSERT_EQ(icon->rgba.size(), 256u * 256u * 4u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &icon->rgba[(size_t(y) * icon->width + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // Places of the design (see make_program_icon.py): transparent corner,
  // dark ground, the light foot of the "L" low in the image, the amber panel
  // high up.
  EXPECT_EQ(pixel(0, 0)[3], 0);
  EXPECT_EQ(pixel(30, 128), (std::vector<int>{20, 20, 20, 255}));
  EXPECT_EQ(pixel(150, 180), (std::vector<int>{236, 236, 232, 255}));
  EXPECT_EQ(pixel(150, 76), (std::vector<int>{20, 20, 20, 255}));
  EXPECT_EQ(pixel(125, 100), (std::vector<int>{242, 170, 60, 255}));
}

}  // namespace
