#pragma once
// Inside the window manager: the window records, the per-thread queues and
// the one lock that guards the window tree. Only platform/ includes this.
//
// Lock order: the tree lock (windowLock) may be held while a queue's mutex is
// taken, never the other way round. Window procedures are always called with
// no lock held.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/window.h"

namespace plat {
struct Font;
}

namespace plat::ui {

struct Queue;

// A message sent from another thread, waiting for its result.
struct SentMessage {
  HWND window;
  uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<Queue> sender;
};

// One queue per thread that uses windows or sends messages.
struct Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<SentMessage*> incoming;
  bool quit = false;
  int32_t quitCode = 0;
  bool dead = false;      // its thread has ended
  uint64_t generation = 0;  // bumped by anything that may give the thread work
  bool blocked = false;     // waiting for a message with nothing to do
  uint64_t blockedGeneration = 0;
  std::thread::id thread;

  // Marks new work and wakes the thread. Takes the queue's mutex.
  void poke();
  // True while the thread waits with nothing to do.
  bool idle();
};

// The calling thread's queue (created on first use).
std::shared_ptr<Queue> currentQueue();
// Puts the quit message on another thread's queue (a host ending a program
// that has no main window).
void postQuitTo(Queue& queue, int32_t exitCode);


}  // namespace plat::ui

namespace plat {
// A window record; HWND points at one.
struct Window {
  bool alive = true;
  std::u16string className;
  std::u16string title;
  WNDPROC procedure = nullptr;
  uint32_t classStyle = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Window* parent = nullptr;
  Window* owner = nullptr;        // a pop-up's owner: destroying it destroys the pop-up
  std::vector<Window*> children;  // bottom of the z-order first
  RECT rect{};                    // relative to the parent's client area (screen for top level)
  int32_t inset = 0;              // frame width around the client area
  bool visible = false;
  bool enabled = true;
  uintptr_t id = 0;
  intptr_t userData = 0;
  Font* font = nullptr;
  std::shared_ptr<ui::Queue> queue;
  bool updatePending = false;
  bool eraseBackground = false;
  RECT update{};  // client coordinates
  RECT painting{};  // the update rectangle handed out with the last WM_PAINT
  void* control = nullptr;  // state of a built-in control
};
}  // namespace plat

namespace plat::ui {

// The window tree and everything else the window manager shares.
struct WindowSystem {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Window>> all;  // destroyed windows stay here, marked dead
  std::unordered_set<Window*> alive;
  std::vector<Window*> topLevel;             // bottom of the z-order first
  struct ClassInfo {
    WNDPROC procedure;
    uint32_t style;
  };
  std::map<std::u16string, ClassInfo> classes;
  Window* focus = nullptr;
  Window* active = nullptr;
  struct Timer {
    Window* window;
    uintptr_t id;
    uint32_t period;
    DWORD due;
    std::shared_ptr<Queue> queue;
  };
  std::vector<Timer> timers;
  uintptr_t nextTimerId = 0x7F00;
  HCURSOR cursor = nullptr;
};
WindowSystem& windows();

// A live window for a handle, or null. Call with windowLock held.
Window* live(HWND handle);

// Geometry helpers (tree lock held).
RECT screenRect(const Window* w);        // whole window in screen coordinates
RECT clientScreenRect(const Window* w);  // client area in screen coordinates
bool reallyVisible(const Window* w);     // it and all its ancestors shown

// Adds a client rectangle (null: all of it) to a window's update region.
void invalidateWindow(Window* w, const RECT* clientRect, bool erase);
// Repaints what lies under a screen rectangle that was just uncovered:
// every visible window it touches, children included.
void invalidateScreenArea(const RECT& area);

// Rectangle helpers.
bool rectEmpty(const RECT& r);
RECT intersect(const RECT& a, const RECT& b);
RECT unite(const RECT& a, const RECT& b);
RECT offset(const RECT& r, int32_t dx, int32_t dy);

// Built-in window classes (the controls) register themselves here.
void registerBuiltinClass(const char16_t* name, WNDPROC procedure);
// Adds a function that registers built-in classes; it runs once, before the
// first window is made or looked up. Call it from a static initialiser:
//   static const bool added = plat::ui::addBuiltinClasses(&registerListView);
using ClassRegistrar = void (*)();
bool addBuiltinClasses(ClassRegistrar registrar);
// Runs the registrars not run yet.
void ensureBuiltinClasses();

// The shell's task bar window, class "HHTaskbar": a top-level pop-up of no
// height (the phone's screen has no room for it above the program), made on
// first lookup, so FindWindow finds it and showing or hiding it works.
constexpr char16_t kTaskBarClass[] = u"HHTaskbar";

// A top-level window made with CW_USEDEFAULT covers the screen above the
// soft-key bar.
constexpr int32_t kDefaultWidth = 176;
constexpr int32_t kDefaultHeight = 200;

// The window-manager state is process-wide; tests start from a clean one.
void resetWindowsForTest();

// Another application takes the focus (the desktop window lost it): the
// program's active window is deactivated (WM_ACTIVATE WA_INACTIVE) and its
// focus window hears WM_KILLFOCUS with no window of the program taking it;
// afterwards GetActiveWindow and GetFocus answer null. SetFocus on one of the
// program's windows brings it back.
void focusToOtherApplication();

}  // namespace plat::ui
