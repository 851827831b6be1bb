// "avistream.dll": the reader for AVI files behind an http or https address,
// and for local AVI files when the settings ask for it.
#include "plugins/avistream/source.h"
#include "plugins/avistream/stream_reader.h"
#include "plugins/plugin_export.h"

namespace {

int32_t streamOpen(const char16_t* path, int32_t useCache, int32_t cacheSize, MediaInfo** info) {
  avistream::Source* source = nullptr;
  if (path != nullptr) source = avistream::isHttpAddress(path) ? avistream::openHttp(path) : avistream::openFile(path);
  return avistream::openFrom(source, path, useCache, cacheSize, info);
}

}  // namespace

LVX_EXPORT int32_t InitializeReader(ReaderOps* ops) {
  if (ops == nullptr) return 0;
  avistream::fillReaderOps(ops);
  ops->Open = streamOpen;
  return 1;
}

// Why the last Open failed, for the message the player shows; empty after a
// successful one.
LVX_EXPORT const char16_t* GetLoadErrorText() { return avistream::loadErrorText(); }
