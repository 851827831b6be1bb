#pragma once
// Where the http AVI reader's bytes come from: a download that is still
// arriving, or a local file. Every read names its position, so the video
// and audio threads read at once without sharing a position.
#include <cstdint>

#include "platform/text.h"

namespace avistream {

class Source {
 public:
  virtual ~Source() = default;
  // Total size in bytes; -1 while the server has not said.
  virtual int64_t size() const = 0;
  // Reads count bytes at position, waiting until they have arrived. Fewer
  // only at the end of the medium, after a failure, after stop(), or when
  // the wait allowed by setPatience ran out.
  virtual int32_t readAt(int64_t position, void* buffer, int32_t count) = 0;
  // Whether a read far beyond what has arrived is served without waiting for
  // everything before it (a local file, or a server answering range requests).
  virtual bool randomAccess() const = 0;
  // While set, a read may jump ahead of the arrived data (range requests).
  // Only the open does that: during playback every read waits in order.
  virtual void allowJumps(bool allowed) = 0;
  // Whether a jump was asked for and refused by the server.
  virtual bool jumpRefused() const = 0;
  // Longest wait, in milliseconds, for data that does not come (0: until
  // the data, the end, a failure or stop()).
  virtual void setPatience(int32_t ms) = 0;
  // Makes every waiting and later read return at once. Any thread.
  virtual void stop() = 0;
  // Why the medium could not be read to its end; empty while nothing failed.
  virtual plat::WString failure() const = 0;
};

// A download over http or https, started at once; null for another scheme.
Source* openHttp(const char16_t* url);
// A local file; null when it cannot be opened.
Source* openFile(const char16_t* path);
// Whether the path is an http or https address.
bool isHttpAddress(const char16_t* path);

}  // namespace avistream
