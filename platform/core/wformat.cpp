// printf-style formatting into UTF-16 text. Numbers go through the C
// library's snprintf with the same flags; texts are padded here.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace plat {
namespace {

// Widths and precisions beyond this are clamped: every destination is a
// small fixed buffer, and an absurd width must not allocate without bound.
constexpr int kMaxField = 4096;

// One parsed directive. A width or precision of -1 means none was written, which keeps "%.0f"
// (precision 0) apart from "%f".
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;  // "", "h", "hh", "l", "ll", "z", "j", "t"
  char conv = 0;
};

// Width counts UTF-16 units and never shortens the body: "ab" at width 5 gets three spaces,
// "abcdef" none. Only '-' is looked at, so a '0' flag still pads text with spaces.
void pad(WString& out, WView body, const Spec& spec) {
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  bool left = spec.flags.find('-') != std::string::npos;
  size_t fill = body.size() < width ? width - body.size() : 0;
  if (!left) out.append(fill, u' ');
  out.append(body);
  if (left) out.append(fill, u' ');
}

// The spec as a narrow format for snprintf, with the given conversion.
std::string narrowFormat(const Spec& spec, const char* length) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += length;
  f += spec.conv;
  return f;
}

// `length` must match T, since snprintf reads the value by what the format says: "ll" for long
// long, "" for int, double and pointers.
template <typename T>
void appendNumber(WString& out, const Spec& spec, const char* length, T value) {
  std::string f = narrowFormat(spec, length);
  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return;
  std::string text;
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // snprintf's count leaves out the terminator but its buffer must hold it, so one extra unit is
    // added for the second call and then dropped.
    text.resize(static_cast<size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), f.c_str(), value);
    text.resize(static_cast<size_t>(n));
  }
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

// `ap` is a reference so that the arguments taken here stay taken when formatV reads the next
// directive.
void appendInteger(WString& out, const Spec& spec, va_list& ap) {
  bool isSigned = spec.conv == 'd' || spec.conv == 'i';
  const std::string& l = spec.length;
  if (l == "ll" || l == "j" || l == "z" || l == "t" || l == "l") {
    if (isSigned) appendNumber(out, spec, "ll", static_cast<long long>(l == "l" ? va_arg(ap, long) : va_arg(ap, long long)));
    else appendNumber(out, spec, "ll", static_cast<unsigned long long>(l == "l" ? va_arg(ap, unsigned long) : va_arg(ap, unsigned long long)));
    return;
  }
  // Variadic calls promote char and short to int, so an int is read and then cut to size: 300
  // under "%hhd" prints 44, and -1 under "%hhu" prints 255.
  int v = va_arg(ap, int);
  if (isSigned) {
    if (l == "h") v = static_cast<short>(v);
    if (l == "hh") v = static_cast<signed char>(v);
    appendNumber(out, spec, "", v);
  } else {
    auto u = static_cast<unsigned>(v);
    if (l == "h") u = static_cast<unsigned short>(u);
    if (l == "hh") u = static_cast<unsigned char>(u);
    appendNumber(out, spec, "", u);
  }
}

void appendText(WString& out, const Spec& spec, va_list& ap) {
  WString body;
  if (spec.length == "h") {  // 8-bit text
    const char* s = va_arg(ap, const char*);
    body = s ? fromAnsi(s) : WString(u"(null)");
  } else {
    const char16_t* s = va_arg(ap, const char16_t*);
    body = s ? WString(s) : WString(u"(null)");
  }
  if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision))
    body.resize(static_cast<size_t>(spec.precision));
  pad(out, body, spec);
}

// Reads a width or precision: digits, or '*' from the arguments.
int readField(const char16_t*& p, va_list& ap, bool* negative) {
  *negative = false;
  if (*p == u'*') {
    ++p;
    int v = va_arg(ap, int);
    // Negating INT32_MIN would overflow, so it goes straight to the limit. Other values lose their
    // sign here and the caller decides what the sign meant.
    if (v < 0) { *negative = true; v = v == INT32_MIN ? kMaxField : -v; }
    return v > kMaxField ? kMaxField : v;
  }
  int v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    // Clamping after each digit keeps v * 10 + 9 far below overflow, while the loop still consumes
    // the whole number.
    if (v > kMaxField) v = kMaxField;
  }
  // No digits gives 0, so "%.f" means precision 0.
  return v;
}

// Parts are parsed in the order printf fixes: flags, width, precision, length, conversion. Each
// '*' takes its argument before the value does. A null format gives empty text.
WString formatV(const char16_t* fmt, va_list& ap) {
  WString out;
  if (!fmt) return out;
  for (const char16_t* p = fmt; *p;) {
    if (*p != u'%') { out.push_back(*p++); continue; }
    ++p;
    if (*p == u'%') { out.push_back(u'%'); ++p; continue; }
    Spec spec;
    // Leading zeros are taken as flags before the width is read: "%05d" becomes flag '0' and width
    // 5.
    while (*p == u'-' || *p == u'0' || *p == u'+' || *p == u' ' || *p == u'#')
      spec.flags.push_back(static_cast<char>(*p++));
    bool negative;
    if ((*p >= u'0' && *p <= u'9') || *p == u'*') {
      spec.width = readField(p, ap, &negative);
      // A negative '*' width means left-aligned: -8 acts as "%-8".
      if (negative) spec.flags.push_back('-');
    }
    if (*p == u'.') {
      ++p;
      spec.precision = readField(p, ap, &negative);
      // A negative '*' precision counts as not given.
      if (negative) spec.precision = -1;
    }
    while (*p == u'h' || *p == u'l' || *p == u'z' || *p == u'j' || *p == u't')
      spec.length.push_back(static_cast<char>(*p++));
    char16_t conv = *p;
    if (!conv) break;  // a lone '%' at the end prints nothing
    ++p;
    spec.conv = static_cast<char>(conv);
    switch (conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        appendInteger(out, spec, ap);
        break;
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
        // A float arrives promoted to double, so "%lf" and "%f" read the same argument.
        spec.length.clear();
        appendNumber(out, spec, "", va_arg(ap, double));
        break;
      case u'c': {
        char16_t c = static_cast<char16_t>(va_arg(ap, int));
        if (spec.length == "h") c = static_cast<unsigned char>(c);
        pad(out, WView(&c, 1), spec);
        break;
      }
      case u's':
        appendText(out, spec, ap);
        break;
      case u'S':  // the other width: 8-bit text
        spec.length = "h";
        appendText(out, spec, ap);
        break;
      case u'p':
        spec.length.clear();
        appendNumber(out, spec, "", va_arg(ap, void*));
        break;
      // No argument is consumed here.
      default:  // unknown conversion: printed as it stands
        out.push_back(u'%');
        out.push_back(conv);
        break;
    }
  }
  return out;
}

}  // namespace

int wformat(char16_t* dst, size_t cap, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WString text = formatV(fmt, ap);
  va_end(ap);
  // The whole text is formatted before the copy, so the result on success is its full length in
  // UTF-16 units. A zero `cap` gives -1 whatever wcopy reports.
  if (!wcopy(dst, cap, text) || cap == 0) return -1;
  return static_cast<int>(text.size());
}

WString wformatString(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WString text = formatV(fmt, ap);
  va_end(ap);
  return text;
}

}  // namespace plat
