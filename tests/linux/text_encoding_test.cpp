// Text conversion between code page 932 and UTF-8: exact both ways (second bytes 0x5C, 0x5B and
// 0x7C included), strict conversion refusing what has no form, lossy conversion going on.
#include "text_encoding.h"

#include <gtest/gtest.h>

namespace poromeki {
namespace {

TEST(TextEncoding, RoundTripsCodePage932Names) {
  // "表示ソ" and "ポロメキ": second bytes 0x5C and 0x7C; "ー[" has 0x5B as a plain byte.
  for (const std::string& cp932 :
       {std::string("\x95\x5c\x8e\xa6\x83\x5c"),
        std::string("\x83\x7c\x83\x8d\x83\x81\x83\x4c.mid"), std::string("\x81\x5b[a]")}) {
    const auto utf8 = ConvertText(cp932, "UTF-8", "CP932");
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(ConvertText(*utf8, "CP932", "UTF-8"), cp932);
  }
  EXPECT_EQ(ConvertText("\x95\x5c", "UTF-8", "CP932"), std::string("\xe8\xa1\xa8"));  // 表
}

TEST(TextEncoding, StrictRefusesLossyReplaces) {
  const std::string emoji = "a\xf0\x9f\x98\x80z";  // no code page 932 form
  EXPECT_FALSE(ConvertText(emoji, "CP932", "UTF-8").has_value());
  EXPECT_EQ(ConvertTextLossy(emoji, "CP932", "UTF-8"), "a????z");
  const std::string lone = "x\x81";  // a lead byte without its second byte
  EXPECT_FALSE(ConvertText(lone, "UTF-8", "CP932").has_value());
  EXPECT_EQ(ConvertTextLossy(lone, "UTF-8", "CP932"), "x?");
  EXPECT_FALSE(ConvertText("a", "NO-SUCH-ENCODING", "UTF-8").has_value());
  const std::string big(100000, 'k');  // longer than one conversion chunk
  EXPECT_EQ(ConvertText(big, "UTF-16LE", "UTF-8")->size(), 200000u);
}

}  // namespace
}  // namespace poromeki
