// The time typed into Jump To: any text is read or refused without harm; a
// time that is read lies within 0..99:59:59, and its [h:]mm:ss form reads
// back as the same number of seconds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  std::optional<int32_t> seconds = shell::parseTimeEntry(text);
  if (!seconds) return 0;
  if (*seconds < 0 || *seconds > 359999) std::abort();
  std::optional<int32_t> again = shell::parseTimeEntry(shell::formatTimeEntry(*seconds));
  if (!again || *again != *seconds) std::abort();
  return 0;
}
