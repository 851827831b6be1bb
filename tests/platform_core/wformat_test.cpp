/*
 * Checks the printf-style formatter for UTF-16 text in its two forms: wformatString returns the
 * whole text, while wformat writes into a buffer of given capacity and returns the length, or -1
 * when the text was cut.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

using namespace plat;

TEST(Wformat, Conversions) {
  // The sign counts towards the width and the zeros go after it: -42 in five places is -0042.
  EXPECT_EQ(wformatString(u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), u"42|   42|42   |-0042");
  EXPECT_EQ(wformatString(u"%u %x %X %08x", 4000000000u, 255, 255, 0xBEEF), u"4000000000 ff FF 0000beef");
  EXPECT_EQ(wformatString(u"%s and %hs", u"w\u00E9de", "caf\xC3\xA9"), u"w\u00E9de and caf\u00E9");
  EXPECT_EQ(wformatString(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]");
  EXPECT_EQ(wformatString(u"%c%c", u'A', 0x20AC), u"A\u20AC");
  // 2.25 is exact in binary, a true tie, and rounds to the even digit, 2.2.
  EXPECT_EQ(wformatString(u"%f %.2f %6.1f", 1.5, 3.14159, 2.25), u"1.500000 3.14    2.2");
  EXPECT_EQ(wformatString(u"100%%"), u"100%");
  EXPECT_EQ(wformatString(u"%lld %ld", (long long)-5000000000LL, 7L), u"-5000000000 7");
  // Each star takes its number from the arguments first: width 4 for 7, then precision 1 for
  // "xyz".
  EXPECT_EQ(wformatString(u"%*d|%.*s", 4, 7, 1, u"xyz"), u"   7|x");
  EXPECT_EQ(wformatString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_EQ(wformatString(u"%02d:%02d", 3, 7), u"03:07");
}

TEST(Wformat, NeverOverflowsTheBuffer) {
  char16_t buf[12];
  std::fill(std::begin(buf), std::end(buf), char16_t(0xBEEF));
  // Capacity 8 leaves seven units for text, so "1234-abcdef" is cut to "1234-ab" and still
  // terminated.
  EXPECT_EQ(wformat(buf, 8, u"%d-%s", 1234, u"abcdef"), -1);
  EXPECT_EQ(WString(buf), u"1234-ab");
  for (int i = 8; i < 12; ++i) EXPECT_EQ(buf[i], 0xBEEF);
  EXPECT_EQ(wformat(buf, 12, u"%d", 7), 1);
  EXPECT_EQ(WString(buf), u"7");
  EXPECT_EQ(wformat(buf, 0, u"%d", 7), -1);
  // An absurd width is clamped, not allocated without limit, and still fits.
  EXPECT_EQ(wformat(buf, 12, u"%999999999d", 1), -1);
  // Even the clamped width is more than the buffer holds, so it is filled with 11 units and the
  // terminator.
  EXPECT_EQ(wlen(buf), 11u);
}

TEST(Wformat, OddFormatsAreHarmless) {
  // A lone percent at the end is dropped, while an unknown conversion is copied through unchanged.
  EXPECT_EQ(wformatString(u"50%"), u"50");
  EXPECT_EQ(wformatString(u"%q"), u"%q");
  EXPECT_EQ(wformatString(nullptr), u"");
}
