/*
 * Checks that a Result holds either a value or an error message, and that a default Status is a
 * success.
 */
#include "util/result.hpp"

#include <gtest/gtest.h>

TEST(Result, CarriesValueOrError) {
  util::Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  util::Result<int> bad = util::make_error("broken");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error_message(), "broken");
  util::Status fine;
  EXPECT_TRUE(fine.ok());
}
