/*
 * Checks the UTF-16 string helpers: bounded copy and append, bounded views, decoding and encoding
 * of byte text, number reading and ASCII case folding. The copy and append tests write into a
 * Guarded buffer, then compare the terminated result and ask whether the units around the stated
 * capacity still hold the sentinel. The others compare results directly or walk a table of inputs.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

constexpr char16_t kSentinel = 0xBEEF;

// A buffer of `cap` units inside sentinels on both sides.
struct Guarded {
  // The array has two sentinel units before inner() and needs two after the capacity, so a
  // capacity can be at most 16: intact(16) reads units 18 and 19, the last ones.
  char16_t units[20];
  explicit Guarded() { std::fill(std::begin(units), std::end(units), kSentinel); }
  char16_t* inner() { return units + 2; }
  bool intact(size_t cap) const {
    return units[0] == kSentinel && units[1] == kSentinel && units[2 + cap] == kSentinel &&
           units[3 + cap] == kSentinel;
  }
};

}  // namespace

TEST(TextCopy, TruncatesAndTerminatesWithoutOverflow) {
  struct Case {
    size_t cap;
    const char16_t* src;
    const char16_t* expected;
    // True only when the source and its terminator both fit. With capacity 3, "abc" has two units
    // for text and one for the terminator, so the result is "ab" and false.
    bool whole;
  } cases[] = {
      {1, u"abc", u"", false},   {3, u"abc", u"ab", false}, {4, u"abc", u"abc", true},
      {8, u"abc", u"abc", true}, {4, u"", u"", true},       {5, u"hello world", u"hell", false},
  };
  for (const Case& c : cases) {
    Guarded g;
    EXPECT_EQ(wcopy(g.inner(), c.cap, c.src), c.whole) << c.cap;
    EXPECT_EQ(WString(g.inner()), c.expected);
    EXPECT_TRUE(g.intact(c.cap)) << c.cap;
  }
  Guarded g;
  EXPECT_FALSE(wcopy(g.inner(), 0, u"x"));
  // With capacity 0 the upper check looks at units 2 and 3, the first two behind inner(), so even
  // a lone terminator written there would show.
  EXPECT_TRUE(g.intact(0));
  EXPECT_EQ(g.inner()[0], kSentinel);  // capacity 0 writes nothing
}

// U+1F3B5 is the pair D83C DFB5: a cut keeps it whole or leaves it out.
TEST(TextCopy, ACutNeverSplitsASurrogatePair) {
  // Four units long: a, b, D83C, DFB5. Capacity 4 leaves three units for text, which would keep
  // D83C alone, so the expected copy stops at "ab".
  const WString pair = u"ab\U0001F3B5";
  struct Case {
    size_t cap;
    WString src;
    WString expected;
    bool whole;
  } cases[] = {
      {4, pair, u"ab", false},                   // the cut falls inside the pair
      {5, pair, pair, true},                     // the pair ends at the buffer's end
      {5, pair + u"c", pair, false},             // the cut falls just after the pair
      {3, u"a\U0001F3B5", u"a", false},
      {2, u"\U0001F3B5", u"", false},
  };
  for (const Case& c : cases) {
    Guarded g;
    EXPECT_EQ(wcopy(g.inner(), c.cap, c.src), c.whole) << c.cap;
    EXPECT_EQ(WString(g.inner()), c.expected) << c.cap;
    EXPECT_TRUE(g.intact(c.cap));
  }
  Guarded g;
  ASSERT_TRUE(wcopy(g.inner(), 4, u"ab"));
  // "ab" and the terminator use three of the four units. The one left could hold only half of the
  // pair, so the append must leave the text as it was.
  EXPECT_FALSE(wappend(g.inner(), 4, u"\U0001F3B5"));
  EXPECT_EQ(WString(g.inner()), u"ab");
}

TEST(TextAppend, KeepsWithinCapacity) {
  Guarded g;
  ASSERT_TRUE(wcopy(g.inner(), 6, u"ab"));
  EXPECT_TRUE(wappend(g.inner(), 6, u"cd"));
  EXPECT_EQ(WString(g.inner()), u"abcd");
  // One unit is free beside the terminator, so only the e goes in. False therefore means "cut",
  // not "nothing was added".
  EXPECT_FALSE(wappend(g.inner(), 6, u"efg"));
  EXPECT_EQ(WString(g.inner()), u"abcde");
  EXPECT_FALSE(wappend(g.inner(), 6, u"z"));
  EXPECT_EQ(WString(g.inner()), u"abcde");
  EXPECT_TRUE(g.intact(6));
}

TEST(TextAppend, UnterminatedBufferIsCutNotOverrun) {
  Guarded g;
  for (int i = 0; i < 4; ++i) g.inner()[i] = u'x';  // no terminator within 4
  EXPECT_FALSE(wappend(g.inner(), 4, u"y"));
  // Building a string from inner() needs a terminator, which the failed append must have put at
  // index 3, over the last x.
  EXPECT_EQ(WString(g.inner()), u"xxx");
  EXPECT_TRUE(g.intact(4));
}

TEST(TextView, StopsAtCapacity) {
  char16_t buf[4] = {u'a', u'b', u'c', u'd'};
  // The array holds no terminator here, so the view can end only at the array's own length of 4.
  EXPECT_EQ(wview(buf), u"abcd");
  buf[2] = 0;
  EXPECT_EQ(wview(buf), u"ab");
  EXPECT_EQ(wview(nullptr, 5), u"");
  EXPECT_EQ(wlen(nullptr), 0u);
  EXPECT_EQ(wlen(u"abc"), 3u);
}

TEST(TextAnsi, EveryWindows1252SpecialByte) {
  const char16_t expected[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int b = 0x80; b <= 0x9F; ++b) {
    // A byte from 80 to 9F after an ASCII letter is a UTF-8 continuation byte with no lead, so the
    // text is not UTF-8 and takes the Windows-1252 path.
    std::string bytes = {'a', static_cast<char>(b)};
    EXPECT_EQ(fromAnsi(bytes), (WString{u'a', expected[b - 0x80]})) << std::hex << b;
  }
}

TEST(TextAnsi, Utf8WhenValidElseWindows1252) {
  struct Case {
    std::string bytes;
    WString expected;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},                 // valid UTF-8
      {"caf\xE9", u"caf\u00E9"},                     // Latin-1 byte
      {"\xE2\x82\xAC 5", u"\u20AC 5"},               // euro in UTF-8
      {"\x80 5", u"\u20AC 5"},                       // euro in Windows-1252
      {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},           // outside the BMP
      {"\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},       // mixed: the whole text is 1252
      {"\xC0\xAF", u"\u00C0\u00AF"},                 // overlong: not UTF-8
      {"\xE0\x80\x80", u"\u00E0\u20AC\u20AC"},         // overlong U+0000: not UTF-8
      {"\xE0\x9F\xBF", u"\u00E0\u0178\u00BF"},         // overlong U+07FF: not UTF-8
      {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},       // encoded surrogate: not UTF-8
      {"\xE2\x82", u"\u00E2\u201A"},                 // truncated sequence
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(fromAnsi(c.bytes), c.expected) << c.bytes;
}

TEST(TextUtf8, RoundTripAndReplacement) {
  // Holds characters of one, two, three and four UTF-8 bytes, so each encoded length is taken in
  // both directions.
  WString text = u"a\u00E9\u20AC\U0001F3B5z";
  EXPECT_EQ(toUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5z");
  EXPECT_EQ(fromUtf8(toUtf8(text)), text);
  EXPECT_TRUE(isValidUtf8(toUtf8(text)));
  WString lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  // Each lone surrogate becomes U+FFFD, EF BF BD in UTF-8. The literal is split because a b
  // straight after \xBD would be read as one more hex digit.
  EXPECT_EQ(toUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(fromUtf8("a\xFF" "b"), u"a\uFFFDb");
  // One replacement for each byte: F4 may be followed only by 80 to 8F, so it fails by itself, and
  // the three bytes after it are stray continuations.
  EXPECT_EQ(fromUtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
  EXPECT_FALSE(isValidUtf8("\xC3"));
  // Three-byte forms of what fits in two (E0 80..9F xx) are ill-formed.
  for (const char* overlong : {"\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\x90\x8F"}) {
    EXPECT_FALSE(isValidUtf8(overlong)) << overlong;
    EXPECT_EQ(fromUtf8(overlong), u"\uFFFD\uFFFD\uFFFD") << overlong;
  }
  EXPECT_TRUE(isValidUtf8("\xE0\xA0\x80"));  // U+0800, the first three-byte code point
}

TEST(TextNumbers, WtoiReadsLikeTheFiles) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"42", 42},          {u"  -17x", -17},   {u"+8", 8},           {u"abc", 0},
      {u"", 0},             {u"\t\n 5", 5},     {u"99999999999", INT32_MAX},
      {u"-99999999999", INT32_MIN},             {u"2147483647", INT32_MAX},
      {u"-2147483648", INT32_MIN},              {u"- 3", 0},
  };
  // Leading blanks and one sign are accepted, digits are read up to the first other character, and
  // values out of range stick at the int32_t limits. "- 3" gives 0 because a digit has to follow
  // the sign at once.
  for (const Case& c : cases) EXPECT_EQ(wtoi(c.text), c.value) << toUtf8(c.text);
}

TEST(TextCase, AsciiFolding) {
  // Only A to Z change; the accented capital stays as it is.
  EXPECT_EQ(wlower(u"Software\\LUMIVEXOR \u00C9"), u"software\\lumivexor \u00C9");
  EXPECT_TRUE(wequalsNoCase(u"EventStopped", u"eventstopped"));
  EXPECT_FALSE(wequalsNoCase(u"event", u"events"));
}
