#pragma once
// Threads and synchronisation with the device's semantics: threads, named
// manual- or auto-reset events (an in-process table by name), mutexes,
// critical sections, the 32-bit millisecond tick count, sleep and yield.
//
// All timing goes through one clock that the headless host may scale (time
// runs N times faster) and start at a chosen tick (so tests cross the 32-bit
// wrap): GetTickCount, Sleep, waits with time-outs and timers all honour it.
#include <cstdint>
#include <mutex>

#include "platform/types.h"

namespace plat {

using ThreadProc = DWORD (*)(void* parameter);

// Starts a thread running proc(parameter). The handle is signalled when the
// thread ends; *threadId (optional) receives a nonzero id.
HANDLE CreateThread(ThreadProc proc, void* parameter, DWORD* threadId);
DWORD GetCurrentThreadId();
bool GetExitCodeThread(HANDLE thread, DWORD* code);

// Events. A name (optional) makes the event shared by name within the
// process: a second CreateEvent with the same name returns a handle to the
// same event (GetLastError() == ERROR_ALREADY_EXISTS) and ignores the other
// arguments.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
HANDLE OpenEvent(DWORD access, BOOL inherit, const char16_t* name);  // null when no such event
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes; a named one is shared by name like events (the single-instance
// guard across processes is the application's job).
HANDLE CreateMutex(void* security, BOOL initialOwner, const char16_t* name);
BOOL ReleaseMutex(HANDLE mutex);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// Waits on an event (signalled), a mutex (acquired) or a thread (ended).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

constexpr DWORD ERROR_ALREADY_EXISTS = 183;
DWORD GetLastError();
void SetLastError(DWORD code);

// Critical sections: recursive, owned by one thread at a time.
struct CRITICAL_SECTION {
  std::recursive_mutex* lock = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// Milliseconds since the clock started, wrapping at 2^32.
DWORD GetTickCount();
// Sleep(0) yields the processor.
void Sleep(DWORD milliseconds);

namespace clock {
// Time runs `scale` times faster than real time (1 = real time).
void setScale(double scale);
double scale();
// The tick count that GetTickCount reports now becomes `tick`.
void setStartTick(DWORD tick);
// Real milliseconds for a span of clock milliseconds (for code that must
// wait on a host primitive, such as an audio device's pace).
double toRealMs(double clockMs);
}  // namespace clock

}  // namespace plat
