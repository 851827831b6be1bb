// The running host's state: the main window, input routing into the window
// manager, queued script answers and the host log.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/device.h"
#include "platform/gx.h"
#include "platform/host/host_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {
// Keeps one mutex-guarded record shared by the window manager, the input sources and the script.
// Key and stylus input picks a target window and is posted to it as a message, so the window
// handles it later from its queue. The hooks and the soft-key handler are copied under the lock
// and called after it is released, because they may call back into functions here that take the
// same non-recursive mutex. Log lines go to stderr, to the log file if one is open, and to a list
// that waitLogLine searches.
bool keyboardOpen();
}

namespace plat::host {
namespace {

struct State {
  std::mutex lock;
  HWND main = nullptr;
  Hooks hooks;
  KeyHandler softKeys;
  std::deque<int> answers;
  bool headless = false;
  FILE* logFile = nullptr;
  std::vector<std::string> logLines;  // every line so far, for the script's waitlog
  std::condition_variable logged;
  HWND capture = nullptr;  // the window that took the stylus press
};
State& state() {
  // Allocated once and never deleted, so a thread that still logs or posts while static objects
  // are torn down at exit finds a live mutex.
  static State* s = new State;
  return *s;
}

// Keys go to the focus window, or to the active window when nothing has focus.
HWND keyTarget() {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  // mainWindow() takes the state lock, so this must not be called with that lock held. A null
  // result means the key is dropped.
  if (!target) target = mainWindow();
  return target;
}

}  // namespace

void windowCreated(HWND window) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // A later top-level window does not displace the first one. Once the main window is destroyed,
  // the next parentless window created takes its place.
  if (!s.main && !GetParent(window)) s.main = window;
}

void windowDestroyed(HWND window) {
  std::function<void(HWND)> hook;
  {
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.main == window) s.main = nullptr;
    // Without this a press would stay tied to a dead handle.
    if (s.capture == window) s.capture = nullptr;
    hook = s.hooks.destroyed;
  }
  if (hook) hook(window);
}

void raiseHostWindow() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    hook = state().hooks.raise;
  }
  if (hook) hook();
}

void cursorChanged(bool wait) {
  std::function<void(bool)> hook;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    hook = state().hooks.cursor;
  }
  if (hook) hook(wait);
}

HWND mainWindow() {
  std::lock_guard<std::mutex> hold(state().lock);
  return state().main;
}

void setMainWindow(HWND window) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().main = window;
}

void setSoftKeyHandler(KeyHandler handler) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().softKeys = std::move(handler);
}

void setHooks(Hooks hooks) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().hooks = std::move(hooks);
}

namespace {
bool offerSoftKey(uint32_t virtualKey, bool down) {
  if (ui::keyboardOpen()) return false;  // the key lock takes every key
  KeyHandler handler;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    handler = state().softKeys;
  }
  return handler && handler(virtualKey, down);
}
}  // namespace

void keyDown(uint32_t virtualKey, bool repeat) {
  noteUserInput();
  if (offerSoftKey(virtualKey, true)) return;
  // Bit 30 marks a key that was already down: a first press sends 1, a repeat 0x40000000 + 1.
  if (HWND target = keyTarget())
    PostMessage(target, WM_KEYDOWN, virtualKey, repeat ? static_cast<LPARAM>(0x40000001) : 1);
}

void keyUp(uint32_t virtualKey) {
  if (offerSoftKey(virtualKey, false)) return;
  // A release carries bits 31 and 30 and a count of one: 0x80000000 + 0x40000000 + 1.
  if (HWND target = keyTarget())
    PostMessage(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void character(char16_t ch) {
  if (HWND target = keyTarget()) PostMessage(target, WM_CHAR, ch, 1);
}

void stylus(Stylus kind, int32_t x, int32_t y) {
  noteUserInput();
  HWND target;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    target = state().capture;
  }
  // The captured window wins even when the point has left it, so a drag that strays outside still
  // ends where it began.
  if (!target || !IsWindow(target)) target = WindowFromPoint(POINT{x, y});
  if (!target || !IsWindowEnabled(target)) {
    // A disabled window gets no message, but the release must still end the capture, or the next
    // press would go to the old window.
    if (kind == Stylus::Up) {
      std::lock_guard<std::mutex> hold(state().lock);
      state().capture = nullptr;
    }
    return;
  }
  {
    std::lock_guard<std::mutex> hold(state().lock);
    if (kind == Stylus::Down) state().capture = target;
    if (kind == Stylus::Up) state().capture = nullptr;
  }
  POINT p{x, y};
  // During a captured drag the result can be negative: with the client area's left edge at 40, a
  // stylus at 30 gives -10.
  ScreenToClient(target, &p);
  uint32_t msg = kind == Stylus::Down ? WM_LBUTTONDOWN : kind == Stylus::Move ? WM_MOUSEMOVE : WM_LBUTTONUP;
  WPARAM keys = kind == Stylus::Up ? 0 : MK_LBUTTON;
  PostMessage(target, msg, keys, makePointParam(p.x, p.y));
}

int takeScriptedAnswer() {
  std::lock_guard<std::mutex> hold(state().lock);
  if (state().answers.empty()) return 0;
  int a = state().answers.front();
  state().answers.pop_front();
  return a;
}

void queueScriptedAnswer(int answer) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().answers.push_back(answer);
}

bool headless() {
  std::lock_guard<std::mutex> hold(state().lock);
  return state().headless;
}

void setHeadless(bool on) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().headless = on;
}

void log(const std::string& line) {
  {
    std::lock_guard<std::mutex> hold(state().lock);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (state().logFile) {
      std::fprintf(state().logFile, "%s\n", line.c_str());
      // Flushed line by line, so the file is complete up to the last line even if the process
      // dies.
      std::fflush(state().logFile);
    }
    state().logLines.push_back(line);
  }
  state().logged.notify_all();
}

size_t logLineCount() {
  std::lock_guard<std::mutex> hold(state().lock);
  return state().logLines.size();
}

size_t waitLogLine(const std::string& text, size_t from, std::chrono::steady_clock::time_point until) {
  State& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  size_t found = 0;
  auto seen = [&] {
    // `from` is a count of lines already passed. With a match at index 2 the result is 3, and
    // passing 3 next time starts just after that line.
    for (size_t i = from; i < s.logLines.size(); ++i)
      if (s.logLines[i].find(text) != std::string::npos) return found = i + 1, true;
    return false;
  };
  // The predicate runs before the first wait, so a line logged earlier is found at once; on a
  // timeout `found` is still 0.
  s.logged.wait_until(hold, until, seen);
  return found;
}

}  // namespace plat::host

namespace plat {
void hostLog(const std::string& line) { host::log(line); }
}  // namespace plat

namespace plat::host {

void setLogFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(state().lock);
  if (state().logFile) std::fclose(state().logFile);
  // An existing file is truncated. An empty path only closes the old file, and if the open fails
  // the log goes on to stderr and the list.
  state().logFile = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
}

// The headless flag, the log file and the collected log lines survive a reset.
void resetForTest() {
  std::lock_guard<std::mutex> hold(state().lock);
  State& s = state();
  s.main = nullptr;
  s.hooks = Hooks{};
  s.softKeys = nullptr;
  s.answers.clear();
  s.capture = nullptr;
}

}  // namespace plat::host

namespace plat {

struct DropRecord {
  WString path;
};

uint32_t DragQueryFile(HDROP drop, uint32_t index, char16_t* buffer, uint32_t capacity) {
  // A drop holds a single path, so only index 0 answers. The result is the full length without a
  // terminator, whatever the capacity, so a call with a null buffer gives the size needed.
  if (!drop || index != 0) return 0;
  if (buffer && capacity > 0) wcopy(buffer, capacity, drop->path);
  return static_cast<uint32_t>(drop->path.size());
}

void DragFinish(HDROP drop) { delete drop; }

namespace host {
void dropFile(const std::string& path) {
  HWND main = mainWindow();
  if (!main || path.empty()) return;
  auto* drop = new DropRecord{fromUtf8(path)};
  // Once posted, the record belongs to the receiver, which frees it with DragFinish; if the post
  // fails it has no other owner.
  if (!PostMessage(main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) delete drop;
}
}  // namespace host

}  // namespace plat
