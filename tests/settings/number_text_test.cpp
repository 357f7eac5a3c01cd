// The settings' number texts and bounded text copies: every 32-bit value, buffers that are too
// small, sources that fill or overrun the buffer.
#include "settings/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace poromeki {
namespace {

TEST(NumberText, WritesTheDecimalTextOfEveryRange) {
  struct Case {
    int32_t value;
    const char* text;
  };
  for (const Case& c : {Case{0, "0"}, Case{5, "5"}, Case{-1, "-1"}, Case{100, "100"},
                        Case{INT32_MAX, "2147483647"}, Case{INT32_MIN, "-2147483648"}}) {
    char text[32];
    std::memset(text, 'x', sizeof text);
    NumberText(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST(NumberText, ATooSmallBufferGetsAnEmptyTextNeverAnOverrun) {
  std::array<char, 8> buffer;
  buffer.fill('x');
  NumberText(INT32_MIN, buffer.data(), 4);  // room for 3 characters
  EXPECT_STREQ(buffer.data(), "");
  EXPECT_EQ(buffer[4], 'x');
  NumberText(123, buffer.data(), 4);  // exactly fits
  EXPECT_STREQ(buffer.data(), "123");
  NumberText(7, buffer.data(), 0);  // nothing written
  EXPECT_EQ(buffer[0], '1');
}

TEST(CopyText, CopiesUpToTheTerminatorOrTheBufferEnd) {
  struct Case {
    const char* source;
    size_t size;
    const char* copy;
  };
  for (const Case& c :
       {Case{"", 4, ""}, Case{"abc", 4, "abc"}, Case{"abcd", 4, "abc"}, Case{"abcdef", 1, ""}}) {
    std::array<char, 8> buffer;
    buffer.fill('x');
    CopyText(buffer.data(), c.size, c.source);
    EXPECT_STREQ(buffer.data(), c.copy) << c.source << " into " << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
}

TEST(CopyText, ReadsNoFurtherThanTheBufferFromAnUnterminatedSource) {
  const std::array<char, 4> source = {'a', 'b', 'c', 'd'};  // no terminator
  char copy[4];
  CopyText(copy, sizeof copy, source.data());
  EXPECT_STREQ(copy, "abc");
}

}  // namespace
}  // namespace poromeki
