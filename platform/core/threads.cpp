// Kernel objects: threads, events and mutexes, reference-counted so that a
// named object closed by one thread stays alive for the others.
#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

#include "platform/core/clock_internal.h"
#include "platform/text.h"

namespace plat {

struct KernelObject {
  enum class Kind { Thread, Event, Mutex } kind;
  std::atomic<int> refs{1};
  WString name;  // lower case; empty when unnamed
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;  // event set, thread ended
  bool manualReset = true;
  DWORD exitCode = 0;
  DWORD owner = 0;  // mutex: owning thread id, 0 = free
  int recursion = 0;
  explicit KernelObject(Kind k) : kind(k) {}
};

namespace {

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD ERROR_INVALID_HANDLE_CODE = 6;
constexpr DWORD ERROR_FILE_NOT_FOUND_CODE = 2;

thread_local DWORD tLastError = 0;
thread_local DWORD tThreadId = 0;
std::atomic<DWORD> gNextThreadId{1};

// Objects shared by name. An entry lives while its object does.
struct NameTable {
  std::mutex lock;
  std::map<WString, KernelObject*> objects;
};

NameTable& names() {
  static NameTable t;
  return t;
}

void release(KernelObject* object) {
  if (!object->name.empty()) {
    NameTable& t = names();
    std::lock_guard<std::mutex> held(t.lock);
    if (object->refs.fetch_sub(1) != 1) return;
    t.objects.erase(object->name);
  } else if (object->refs.fetch_sub(1) != 1) {
    return;
  }
  delete object;
}

// Creates an object, or opens the one already of that name and kind. A new
// object gets its initial state from `init` before its name is published, so
// a thread opening it by name never sees it half made.
template <typename Init>
HANDLE createNamed(KernelObject::Kind kind, const char16_t* name, bool* existed, Init init) {
  *existed = false;
  if (!name || !*name) {
    auto* object = new KernelObject(kind);
    init(*object);
    return object;
  }
  NameTable& t = names();
  WString key = wlower(name);
  std::lock_guard<std::mutex> held(t.lock);
  auto it = t.objects.find(key);
  if (it != t.objects.end()) {
    if (it->second->kind != kind) return nullptr;
    it->second->refs.fetch_add(1);
    *existed = true;
    return it->second;
  }
  auto* object = new KernelObject(kind);
  object->name = key;
  init(*object);
  t.objects[key] = object;
  return object;
}

// True when a wait on the object is satisfied now; takes what it consumes.
bool tryAcquire(KernelObject* o, DWORD self) {
  switch (o->kind) {
    case KernelObject::Kind::Thread:
      return o->signalled;
    case KernelObject::Kind::Event:
      if (!o->signalled) return false;
      if (!o->manualReset) o->signalled = false;
      return true;
    case KernelObject::Kind::Mutex:
      if (o->owner != 0 && o->owner != self) return false;
      o->owner = self;
      ++o->recursion;
      return true;
  }
  return false;
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
  return tThreadId;
}

HANDLE CreateThread(ThreadProc proc, void* parameter, DWORD* threadId) {
  if (!proc) {
    SetLastError(87);
    return nullptr;
  }
  auto* object = new KernelObject(KernelObject::Kind::Thread);
  object->exitCode = STILL_ACTIVE;
  object->refs.fetch_add(1);  // the thread's own reference
  DWORD id = gNextThreadId.fetch_add(1);
  if (threadId) *threadId = id;
  std::thread([object, proc, parameter, id] {
    tThreadId = id;
    DWORD code = proc(parameter);
    {
      std::lock_guard<std::mutex> held(object->lock);
      object->exitCode = code;
      object->signalled = true;
    }
    object->changed.notify_all();
    release(object);
  }).detach();
  return object;
}

bool GetExitCodeThread(HANDLE thread, DWORD* code) {
  if (!thread || thread->kind != KernelObject::Kind::Thread || !code) return false;
  std::lock_guard<std::mutex> held(thread->lock);
  *code = thread->exitCode;
  return true;
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char16_t* name) {
  bool existed;
  HANDLE event = createNamed(KernelObject::Kind::Event, name, &existed, [&](KernelObject& made) {
    made.manualReset = manualReset != 0;
    made.signalled = initialState != 0;
  });
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE_CODE);  // the name belongs to another kind of object
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
  return event;
}

HANDLE OpenEvent(DWORD, BOOL, const char16_t* name) {
  if (!name || !*name) return nullptr;
  NameTable& t = names();
  std::lock_guard<std::mutex> held(t.lock);
  auto it = t.objects.find(wlower(name));
  if (it == t.objects.end() || it->second->kind != KernelObject::Kind::Event) {
    SetLastError(ERROR_FILE_NOT_FOUND_CODE);
    return nullptr;
  }
  it->second->refs.fetch_add(1);
  return it->second;
}

// Wakes the waiters while holding the object's lock: a waiter that returns
// may close the last handle at once, and the object must not be touched after
// the lock is given up.
static BOOL setSignal(HANDLE event, bool on) {
  if (!event || event->kind != KernelObject::Kind::Event) return 0;
  std::lock_guard<std::mutex> held(event->lock);
  event->signalled = on;
  if (on) event->changed.notify_all();
  return 1;
}

BOOL SetEvent(HANDLE event) { return setSignal(event, true); }
BOOL ResetEvent(HANDLE event) { return setSignal(event, false); }

HANDLE CreateMutex(void*, BOOL initialOwner, const char16_t* name) {
  bool existed;
  const DWORD self = GetCurrentThreadId();
  HANDLE mutex = createNamed(KernelObject::Kind::Mutex, name, &existed, [&](KernelObject& made) {
    if (!initialOwner) return;
    made.owner = self;
    made.recursion = 1;
  });
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE_CODE);
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
  return mutex;
}

BOOL ReleaseMutex(HANDLE mutex) {
  if (!mutex || mutex->kind != KernelObject::Kind::Mutex) return 0;
  std::lock_guard<std::mutex> held(mutex->lock);
  if (mutex->owner != GetCurrentThreadId()) return 0;
  if (--mutex->recursion > 0) return 1;
  mutex->owner = 0;
  mutex->changed.notify_all();  // under the lock, as in setSignal
  return 1;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE_CODE);
    return WAIT_FAILED;
  }
  DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> held(object->lock);
  if (tryAcquire(object, self)) return WAIT_OBJECT_0;
  if (milliseconds == 0) return WAIT_TIMEOUT;
  if (milliseconds == INFINITE) {
    object->changed.wait(held, [&] { return tryAcquire(object, self); });
    return WAIT_OBJECT_0;
  }
  auto until = clock::deadline(milliseconds);
  return object->changed.wait_until(held, until, [&] { return tryAcquire(object, self); })
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE object) {
  if (!object) return 0;
  release(object);
  return 1;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  if (section) section->lock = new std::recursive_mutex;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->lock->lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->lock->unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  if (!section) return;
  delete section->lock;
  section->lock = nullptr;
}

}  // namespace plat
