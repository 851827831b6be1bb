#pragma once
// Tag texts for the header query: decoded from the tag's own encoding into
// the player's 200-unit UTF-16 buffers (at most 199 units and a terminator,
// never splitting a surrogate pair). Empty text leaves the buffer untouched.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lvxaudio {

enum class TextEncoding { Latin1, Utf8, Utf16Bom, Utf16BE, Utf16LE };

// Decodes bytes up to the first terminator of that encoding; malformed
// sequences become U+FFFD.
std::u16string decodeText(const uint8_t* bytes, size_t count, TextEncoding encoding);

// Writes text into a 200-unit buffer. False (and out untouched) when text is
// empty or out is null.
bool writeTag(char16_t* out, const std::u16string& text);

}  // namespace lvxaudio
