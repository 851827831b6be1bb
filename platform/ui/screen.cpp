// The screen's pixels, the lock around drawing into them, and the frame
// buffer access that the video output uses.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gx.h"
#include "platform/host/host_internal.h"
#include "platform/ui/gdi_internal.h"

namespace plat::ui {
namespace {

// `mutex` guards just these fields and is held briefly. The screen itself counts as locked while
// depth is above 0, and `owner` has meaning only then.
struct ScreenLock {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  int depth = 0;
};
// Never freed, so the lock stays usable for threads still drawing while the process shuts down.
ScreenLock& screenLock() {
  static ScreenLock* lock = new ScreenLock;
  return *lock;
}

std::atomic<uint64_t> generation{0};

struct DisplayState {
  std::atomic<bool> open{false};
  std::atomic<bool> input{false};
};
thread_local int drawDepth = 0;  // GXBeginDraw calls of this thread not yet ended

DisplayState& display() {
  static DisplayState* state = new DisplayState;
  return *state;
}

}  // namespace

Bitmap& screen() {
  static Bitmap* bitmap = [] {
    auto* b = new Bitmap;
    b->width = kScreenWidth;
    b->height = kScreenHeight;
    b->bitsPerPixel = 16;
    b->pixels16.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    b->screen = true;
    b->stock = true;
    return b;
  }();
  return *bitmap;
}

void lockScreen() {
  ScreenLock& l = screenLock();
  std::unique_lock<std::mutex> hold(l.mutex);
  auto self = std::this_thread::get_id();
  // The owning thread passes at once, so nested locking cannot block itself; others wait for depth
  // 0.
  l.released.wait(hold, [&] { return l.depth == 0 || l.owner == self; });
  l.owner = self;
  ++l.depth;
}

void unlockScreen() {
  ScreenLock& l = screenLock();
  {
    std::lock_guard<std::mutex> hold(l.mutex);
    // A call from a thread that does not hold the lock is ignored.
    if (l.depth == 0 || l.owner != std::this_thread::get_id()) return;
    if (--l.depth == 0) l.owner = std::thread::id();
  }
  l.released.notify_all();
  // Every release counts as a drawing, nested ones and the one in snapshotScreen included, so the
  // counter may rise although no pixel changed.
  touchScreen();
}

std::vector<uint16_t> snapshotScreen() {
  ScreenGuard guard(true);
  return screen().pixels16;
}

// Relaxed order is enough for a bare counter; the pixels are ordered by the screen lock.
uint64_t screenGeneration() { return generation.load(std::memory_order_relaxed); }
void touchScreen() { generation.fetch_add(1, std::memory_order_relaxed); }

bool displayOpen() { return display().open.load(); }
bool keyboardOpen() { return display().input.load(); }

}  // namespace plat::ui

namespace plat {

int GXOpenDisplay(HWND window, DWORD flags) {
  (void)window;
  (void)flags;
  ui::display().open = true;
  return 1;
}

int GXCloseDisplay() {
  bool wasOpen = ui::display().open;
  ui::display().open = false;
  if (wasOpen) host::log("[Display] closed");
  return 1;
}

// Calls may nest, and each successful one needs its own GXEndDraw before other threads can draw.
void* GXBeginDraw() {
  if (!ui::display().open) return nullptr;
  // Held until GXEndDraw on the same thread, so the frame is never shown or
  // captured half written.
  ui::lockScreen();
  ++ui::drawDepth;
  return ui::screen().pixels16.data();
}

int GXEndDraw() {
  // The count is kept per thread, so an unmatched call returns 0 and cannot release a lock that a
  // ScreenGuard holds. The open flag is not tested, so a drawing can still be ended after
  // GXCloseDisplay.
  if (ui::drawDepth <= 0) return 0;
  --ui::drawDepth;
  ui::unlockScreen();
  return 1;
}

int GXOpenInput() {
  ui::display().input = true;
  return 1;
}

int GXCloseInput() {
  ui::display().input = false;
  return 1;
}

}  // namespace plat
