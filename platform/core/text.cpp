// Fixed-capacity UTF-16 buffers and 8-bit text conversion.
#include "platform/text.h"

#include <climits>

namespace plat {

// Handles UTF-16 text in fixed buffers and converts it to and from UTF-8, Windows-1252 and host
// file names. The decoders share utf8Sequence() and differ in what they do with bytes that are not
// well-formed. fromHostName() hides such bytes in lone low surrogates, which toHostName() turns
// back into bytes and displayName() into readable characters. Case folding touches only A to Z.
size_t wlen(const char16_t* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

bool wcopy(char16_t* dst, size_t cap, WView src) {
  // Without room even for a terminator, only an empty source counts as copied completely.
  if (!dst || cap == 0) return src.empty();
  // One unit is reserved for the terminator: with cap 4, "abcd" is stored as "abc" and the result
  // is false.
  size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  // A cut never separates the two halves of a surrogate pair: a lone high
  // surrogate would end the stored text.
  if (n < src.size() && n > 0 && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return n == src.size();
}

bool wappend(char16_t* dst, size_t cap, WView src) {
  if (!dst || cap == 0) return src.empty();
  // The search stops at cap, so a buffer without a terminator is not read past its end.
  size_t used = wview(dst, cap).size();
  if (used >= cap) used = cap - 1;  // unterminated buffer: keep what fits
  return wcopy(dst + used, cap - used, src);
}

WView wview(const char16_t* s, size_t cap) {
  if (!s) return {};
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return WView(s, n);
}

namespace {

// Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves undefined
// map to the C1 control of the same value, as the system's converter does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence at s[i] (0 when ill-formed) and
// its code point in *cp.
size_t utf8Sequence(std::string_view s, size_t i, char32_t* cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned c = b(i);
  if (c < 0x80) { *cp = c; return 1; }
  size_t len;
  char32_t v;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; v = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3; v = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // no overlongs
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4; v = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is ill-formed; this also keeps the loop below
  // within bounds.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned t = b(i + k);
    unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) return 0;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    v = (v << 6) | (t & 0x3F);
  }
  *cp = v;
  return len;
}

void appendCodePoint(WString& out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and whose lower ten bits give
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Sequence(bytes, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

WString fromUtf8(std::string_view bytes) {
  WString out;
  out.reserve(bytes.size());
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Sequence(bytes, i, &cp);
    if (n == 0) {
      // One replacement character stands for one bad byte, and decoding resumes at the very next
      // byte.
      out.push_back(u'\uFFFD');
      ++i;
    } else {
      appendCodePoint(out, cp);
      i += n;
    }
  }
  return out;
}

WString fromAnsi(std::string_view bytes) {
  // The choice is made for the whole text: a single ill-formed sequence makes every byte be read
  // as Windows-1252.
  if (isValidUtf8(bytes)) return fromUtf8(bytes);
  WString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // Outside 0x80-0x9F the byte value is already the code point, so 0xE9 becomes U+00E9.
    out.push_back(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : static_cast<char16_t>(c));
  }
  return out;
}

WString fromHostName(std::string_view bytes) {
  WString out;
  out.reserve(bytes.size());
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Sequence(bytes, i, &cp);
    if (n == 0) {
      // ASCII bytes always decode, so only 0x80-0xFF arrive here and give 0xDC80-0xDCFF. Decoded
      // UTF-8 never yields a lone surrogate, so the two cannot be confused.
      out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
      ++i;
    } else {
      appendCodePoint(out, cp);
      i += n;
    }
  }
  return out;
}

namespace {
// A low surrogate right after a high one belongs to a normal pair and is not an escaped byte.
bool isEscapedByte(WView text, size_t i) {
  char16_t c = text[i];
  if (c < 0xDC80 || c > 0xDCFF) return false;
  return i == 0 || text[i - 1] < 0xD800 || text[i - 1] > 0xDBFF;  // not the second half of a pair
}
}  // namespace

std::string toHostName(WView text) {
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isEscapedByte(text, i)) continue;
    // Text between escaped bytes is converted in one run, which keeps surrogate pairs together for
    // toUtf8().
    out += toUtf8(text.substr(run, i - run));
    out.push_back(static_cast<char>(text[i] - 0xDC00));
    run = i + 1;
  }
  out += toUtf8(text.substr(run));
  return out;
}

WString displayName(WView text) {
  WString out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    // Looks at the unchanged input, not at out. Each unit is replaced by exactly one, so the
    // indexes match.
    if (!isEscapedByte(text, i)) continue;
    auto c = static_cast<unsigned char>(text[i] - 0xDC00);
    out[i] = c <= 0x9F ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
  }
  return out;
}

std::string toUtf8(WView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Rejoins a pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of
      // i skips the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so the replacement character is
      // written.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The registry uses this form for its map keys, so names that differ in non-ASCII letter case stay
// distinct.
WString wlower(WView text) {
  WString out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// Must fold the same letters as wlower(), so that both agree on which names are equal.
bool wequalsNoCase(WView a, WView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Reads leading white space, one optional sign and then digits, stopping at the first other
// character. "12abc" gives 12, and text without digits gives 0.
int32_t wtoi(WView text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The cap is 2147483648, one above INT32_MAX, so that negating it still gives INT32_MIN. It
    // also keeps a long row of digits from overflowing the 64-bit value.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturate early
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace plat
