// The time typed into Jump To, and the form it is shown in.
#include <vector>

#include "shell/dialogs.h"

namespace shell {

// Turns typed times such as 1:02:03 into seconds and back. Parsing gathers digits per
// colon-separated field, checks the fields, then folds them in base 60; formatting splits the
// count again.
std::optional<int32_t> parseTimeEntry(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::vector<int64_t> parts{0};
  std::vector<size_t> digits{0};
  for (char16_t c : text) {
    if (c == u':') {
      if (parts.size() == 3) return std::nullopt;
      parts.push_back(0);
      digits.push_back(0);
    } else if (c >= u'0' && c <= u'9') {
      // The limit counts leading zeros too and keeps the folded sum far inside 64 bits.
      if (++digits.back() > 9) return std::nullopt;
      parts.back() = parts.back() * 10 + (c - u'0');
    } else {
      return std::nullopt;
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (digits[i] == 0) return std::nullopt;
    // Only the first field may pass 59: 90:00 is accepted as 5400 seconds, 1:75 is refused.
    if (i > 0 && (digits[i] > 2 || parts[i] >= 60)) return std::nullopt;
  }
  int64_t seconds = 0;
  // For 1:02:03 the sum runs 1, 62, 3723.
  for (int64_t p : parts) seconds = seconds * 60 + p;
  if (seconds > 99 * 3600 + 59 * 60 + 59) return std::nullopt;
  return static_cast<int32_t>(seconds);
}

std::u16string formatTimeEntry(int32_t seconds) {
  if (seconds < 0) seconds = 0;
  int32_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours) return plat::wformatString(u"%d:%02d:%02d", hours, minutes, rest);
  return plat::wformatString(u"%02d:%02d", minutes, rest);
}

}  // namespace shell
