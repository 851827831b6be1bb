#pragma once
// UTF-16 text for the player: fixed-capacity buffers that always stay
// terminated and truncate safely, the conversion of 8-bit "ANSI" text (UTF-8
// when the bytes are valid UTF-8, else Windows-1252), and printf-style
// formatting of the system's fixed texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

using WString = std::u16string;
using WView = std::u16string_view;

// Length of a terminated UTF-16 text (like wcslen).
size_t wlen(const char16_t* s);

// Copies src into dst (capacity cap units, terminator included). Always
// terminates dst when cap > 0. Returns false when src had to be truncated.
bool wcopy(char16_t* dst, size_t cap, WView src);
template <size_t N>
bool wcopy(char16_t (&dst)[N], WView src) { return wcopy(dst, N, src); }

// Appends src to the terminated text in dst; same truncation rule.
bool wappend(char16_t* dst, size_t cap, WView src);
template <size_t N>
bool wappend(char16_t (&dst)[N], WView src) { return wappend(dst, N, src); }

// View of a terminated buffer, never reading past cap units.
WView wview(const char16_t* s, size_t cap);
template <size_t N>
WView wview(const char16_t (&s)[N]) { return wview(s, N); }

// 8-bit text as stored in skin and playlist files: valid UTF-8 is decoded as
// UTF-8, anything else as Windows-1252.
WString fromAnsi(std::string_view bytes);
// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string toUtf8(WView text);
// Strict UTF-8 to UTF-16 (invalid sequences become U+FFFD).
WString fromUtf8(std::string_view bytes);
// Host file names: bytes that are not UTF-8 still name a file. fromHostName
// decodes UTF-8 and keeps every byte of an ill-formed sequence as the lone
// surrogate U+DC00 + byte; toHostName gives those bytes back, so a name read
// from a folder opens the same file again. displayName shows such a byte as
// its Windows-1252 character.
WString fromHostName(std::string_view bytes);
std::string toHostName(WView text);
WString displayName(WView text);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// ASCII case folding of UTF-16 text (what the registry's names need).
WString wlower(WView text);
bool wequalsNoCase(WView a, WView b);

// Reads a decimal number the way the player's files are read: leading white
// space skipped, an optional sign, digits until the first non-digit; no digits
// gives 0. Saturates at the 32-bit limits.
int32_t wtoi(WView text);

// printf-style formatting into a fixed buffer (swprintf semantics): %d %i %u
// %x %X %c %s (a UTF-16 text, const char16_t*), %hs (8-bit text), %f %.Nf %e
// %g, %%, widths, '0' and '-' flags. Always terminates; returns the number of
// units written, or -1 when the output was truncated.
int wformat(char16_t* dst, size_t cap, const char16_t* fmt, ...);
WString wformatString(const char16_t* fmt, ...);

}  // namespace plat
