// The single-instance socket's request line: any bytes are a request or
// refused, and a request formats back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  plat::WString className, title;
  if (!plat::parseInstanceRequest(bytes, &className, &title)) return 0;
  if (className.empty()) std::abort();
  if (plat::formatInstanceRequest(className, title) != bytes) std::abort();
  return 0;
}
