#pragma once
// Basic types of the platform layer: the handles and integer widths that the
// player's code and its plug-ins share. Every declaration here is our own.
#include <cstdint>

namespace plat {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using DWORD = uint32_t;
using BOOL = int32_t;

struct Window;  // opaque; see window.h
using HWND = Window*;

struct KernelObject;  // threads, events, mutexes; see threads.h
using HANDLE = KernelObject*;

struct Module;  // a loaded library; see library.h
using HMODULE = Module*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

}  // namespace plat
