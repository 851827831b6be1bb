// A tiny plug-in for the library loader tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t TestPluginAdd(int32_t a, int32_t b) {
  return a + b;
}
