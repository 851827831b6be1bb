/*
 * Turns tag bytes in one of five encodings into UTF-16 and copies the result into a fixed-size
 * caller buffer. decodeText picks the converter and strips a byte order mark where it looks for
 * one; the converters stop at a zero and replace malformed input rather than fail. writeTag then
 * cuts the text to fit and terminates it.
 */
#include "codecs/audio_plugin/tag_text.h"

#include <algorithm>
#include <cstring>

#include "codecs/decoder_api.h"

namespace lvxaudio {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point already checked to be at most 0x10FFFF and no surrogate. U+1F600 leaves
// 0xF600 after the subtraction and becomes D83D DE00.
void appendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

std::u16string fromUtf8(const uint8_t* s, size_t n) {
  std::u16string out;
  size_t i = 0;
  while (i < n && s[i] != 0) {
    uint8_t b = s[i];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Covers stray continuation bytes and a sequence cut off by the end of the input, before the
    // loop below reads past it.
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits: E2 82 AC starts with 2, then grows to 0x82
    // and 0x20AC.
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = s[i + static_cast<size_t>(k)];
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // The minimum rejects overlong forms, such as C0 AF for a slash. Only one byte is skipped, so
    // C3 41 gives a replacement and still keeps the A.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    appendCodePoint(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::u16string fromUtf16(const uint8_t* s, size_t n, bool bigEndian) {
  std::u16string out;
  // An odd last byte is ignored.
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t u = bigEndian ? static_cast<char16_t>(s[i] << 8 | s[i + 1])
                           : static_cast<char16_t>(s[i + 1] << 8 | s[i]);
    if (u == 0) break;
    out.push_back(u);
  }
  // Unpaired surrogates become replacements.
  for (size_t i = 0; i < out.size(); ++i) {
    char16_t u = out[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      // Stepping over the second half of a valid pair means that any low surrogate the loop meets
      // is unpaired.
      if (i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) ++i;
      else out[i] = kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out[i] = kReplacement;
    }
  }
  return out;
}

}  // namespace

std::u16string decodeText(const uint8_t* bytes, size_t count, TextEncoding encoding) {
  if (bytes == nullptr) return {};
  switch (encoding) {
    case TextEncoding::Latin1: {
      std::u16string out;
      // Latin-1 byte values equal their code points, so E9 becomes U+00E9 without a table.
      for (size_t i = 0; i < count && bytes[i] != 0; ++i) out.push_back(bytes[i]);
      return out;
    }
    case TextEncoding::Utf8:
      if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return fromUtf8(bytes + 3, count - 3);
      return fromUtf8(bytes, count);
    case TextEncoding::Utf16Bom:
      if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return fromUtf16(bytes + 2, count - 2, true);
      if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return fromUtf16(bytes + 2, count - 2, false);
      return fromUtf16(bytes, count, false);  // no mark: little-endian, as most writers use
    case TextEncoding::Utf16BE:
      return fromUtf16(bytes, count, true);
    case TextEncoding::Utf16LE:
      return fromUtf16(bytes, count, false);
  }
  return {};
}

bool writeTag(char16_t* out, const std::u16string& text) {
  if (out == nullptr || text.empty()) return false;
  // One unit is kept for the terminator. If the cut falls after a high surrogate at index 198, the
  // text ends at 198 units instead of 199.
  size_t n = std::min<size_t>(text.size(), kTagChars - 1);
  // Never end on the first half of a pair.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
  return true;
}

}  // namespace lvxaudio
