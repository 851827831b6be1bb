#pragma once
// One running instance per user: the device's named mutex becomes a lock
// file in the runtime folder, held with flock for the life of the process
// (the kernel drops it when the process dies, however it dies), and "find the
// window and bring it forward" becomes a request over a Unix socket beside
// it, answered by the instance that holds the lock.
//
//   <runtime folder>/<name>.lock    the lock
//   <runtime folder>/<name>.socket  the holder's socket
//
// The socket accepts only peers of the same user; a request is one line,
// "raise<TAB>class<TAB>title\n", and the answer "raised\n" or "none\n".
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace plat {

enum class InstanceClaim {
  First,    // this process holds the lock now
  Running,  // another process holds it
  Failed,   // the lock file cannot be made (the runtime folder is unusable)
};
// Takes the lock named `name`. A process holds at most one such lock.
InstanceClaim claimInstance(std::string_view name);
// Releases the lock and stops the socket (tests; a process keeps it otherwise).
void releaseInstance();

// The holder of `name`: answers raise requests on a thread of its own, by
// finding a top-level window of the requested class and title and bringing it
// to the foreground. False when the socket cannot be made.
bool serveInstanceRequests(std::string_view name);

// Another start: asks the holder to bring forward its window of that class
// and title. True when the holder answered that it did; false when nobody
// answers or the holder has no such window.
bool askInstanceToRaise(std::string_view name, WView className, WView title);

// The request line's meaning, for the server and its fuzz target: true with
// the class and title when the bytes are one complete, well-formed request.
bool parseInstanceRequest(std::string_view bytes, WString* className, WString* title);
std::string formatInstanceRequest(WView className, WView title);

}  // namespace plat
