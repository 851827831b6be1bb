// The registry store's .reg text: any bytes parse or are refused without
// harm, and whatever parses writes out text that reads back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/reg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  plat::reg::Tree tree;
  if (!plat::reg::parse(text, tree)) {
    if (!tree.empty()) std::abort();  // a refused text changes nothing
    return 0;
  }
  std::string written = plat::reg::format(tree);
  plat::reg::Tree again;
  if (!plat::reg::parse(written, again)) std::abort();
  if (plat::reg::format(again) != written) std::abort();
  return 0;
}
