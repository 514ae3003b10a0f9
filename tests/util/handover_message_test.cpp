/*
 * Checks the handover message codec. The payload holds the directory first and then each argument
 * preceded by a NUL; message id 1543 uses that form. Id 1542 uses a pipe-separated form cut at the
 * first NUL, and any other id is refused.
 */
#include "platform/common/handover_message.hpp"

#include <gtest/gtest.h>

using platform::decode_handover_message;
using platform::HandedOverCommandLine;
using platform::HandoverMessage;

TEST(HandoverMessage, EncodesDirectoryThenNulSeparatedArguments) {
  const std::string payload =
      platform::encode_handover_payload("/home/u", {"/opt/lorivex", "lorivex:open", ""});
  // 7+1 + 12+1 + 12+1 = 34 bytes. The trailing empty argument is carried only by the final NUL,
  // which is why "d\0" decodes to one empty argument.
  EXPECT_EQ(payload, std::string("/home/u\0/opt/lorivex\0lorivex:open\0", 34));
  HandedOverCommandLine decoded;
  ASSERT_TRUE(decode_handover_message({1543, payload}, decoded));
  EXPECT_EQ(decoded.working_directory, "/home/u");
  EXPECT_EQ(decoded.args, (std::vector<std::string>{"/opt/lorivex", "lorivex:open", ""}));
}

TEST(HandoverMessage, DecodesBothFormsAsTheContractSays) {
  struct Case {
    uint32_t id;
    std::string payload;
    std::string dir;
    std::vector<std::string> args;
  } cases[] = {
      {1543, "", "", {}},
      {1543, "only-dir", "only-dir", {}},
      {1543, std::string("d\0a|b", 5), "d", {"a|b"}},
      {1543, std::string("d\0", 2), "d", {""}},
      {1543, std::string("d\0\xC3\x28", 4), "d", {"\xEF\xBF\xBD("}},
      {1542, std::string("dir|a|b\0junk|x", 14), "dir", {"a", "b"}},
      {1542, "dir|", "dir", {""}},
      {1542, "nothing", "nothing", {}},
  };
  // In the NUL form, invalid UTF-8 in an argument comes back repaired. In the pipe form, text
  // after the first NUL is dropped, and a payload without a separator holds only a directory.
  for (const auto& c : cases) {
    HandedOverCommandLine decoded;
    ASSERT_TRUE(decode_handover_message({c.id, c.payload}, decoded));
    EXPECT_EQ(decoded.working_directory, c.dir);
    EXPECT_EQ(decoded.args, c.args);
  }
  HandedOverCommandLine ignored;
  // An unknown id returns false.
  EXPECT_FALSE(decode_handover_message({7, "x"}, ignored));
}
