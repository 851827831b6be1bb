// Window records: classes, creation and destruction, procedures and
// subclassing, geometry, visibility, focus and activation, finding windows.
#include <algorithm>
#include <mutex>
#include <string_view>

#include "platform/host/host_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {

// Built on first call, so even a static initialiser that reaches for it finds it ready. It is
// never deleted, so code running during process exit can still use it.
WindowSystem& windows() {
  static WindowSystem* system = [] {
    auto* ws = new WindowSystem;  // lives for the whole process
    ws->cursor = LoadCursor(nullptr, IDC_ARROW);
    return ws;
  }();
  return *system;
}

// The handle is only looked up as a pointer value, never dereferenced, so a stale one simply
// yields null. Destroyed records stay in `all`, so a later window cannot reuse the address and
// bring an old handle back to life. The answer holds only while the tree lock is held.
Window* live(HWND handle) {
  if (!handle) return nullptr;
  return windows().alive.count(handle) ? handle : nullptr;
}

// Right and bottom edges are exclusive, so {5, 0, 5, 10} is empty, and so is an inverted
// rectangle.
bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that don't overlap give crossed edges: {0,0,10,10} and {20,0,30,10} yield left 20,
  // right 10. They are turned into one plain zero rectangle.
  if (rectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
// Gives the bounding box, which may cover ground in neither input. Empty inputs are skipped,
// otherwise {0,0,0,0} would stretch the result to the origin.
RECT unite(const RECT& a, const RECT& b) {
  if (rectEmpty(a)) return b;
  if (rectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
RECT offset(const RECT& r, int32_t dx, int32_t dy) {
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Recurses with clientScreenRect up the parent chain. With a top-level window at (10,20) and inset
// 1, a child at (5,5) lands at (16,26).
RECT screenRect(const Window* w) {
  if (!w->parent) return w->rect;
  RECT parent = clientScreenRect(w->parent);
  return offset(w->rect, parent.left, parent.top);
}
RECT clientScreenRect(const Window* w) {
  RECT r = screenRect(w);
  r.left += w->inset;
  r.top += w->inset;
  // Keeps the client area from turning inside out: a window 3 wide at 0 with inset 2 gets left 2
  // and right max(2, 1) = 2, a width of zero.
  r.right = std::max(r.left, r.right - w->inset);
  r.bottom = std::max(r.top, r.bottom - w->inset);
  return r;
}
// Follows parents only. The owner of a pop-up has no say in whether the pop-up counts as visible.
bool reallyVisible(const Window* w) {
  for (; w; w = w->parent)
    if (!w->visible || !w->alive) return false;
  return true;
}

// Replaces an entry of the same name, where RegisterClass refuses a duplicate.
void registerBuiltinClass(const char16_t* name, WNDPROC procedure) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  windows().classes[name] = WindowSystem::ClassInfo{procedure, 0};
}

namespace {
struct Registrars {
  std::mutex lock;
  std::vector<ClassRegistrar> waiting;
};
// A local static, because addBuiltinClasses is called from static initialisers of other files,
// whose order is not defined.
Registrars& registrars() {
  static Registrars* r = new Registrars;
  return *r;
}
}  // namespace

bool addBuiltinClasses(ClassRegistrar registrar) {
  if (!registrar) return false;
  std::lock_guard<std::mutex> hold(registrars().lock);
  registrars().waiting.push_back(registrar);
  return true;
}

void ensureBuiltinClasses() {
  std::vector<ClassRegistrar> run;
  {
    std::lock_guard<std::mutex> hold(registrars().lock);
    // The list is taken out under the lock and run after it is released. This mutex is not
    // recursive, so a registrar that itself called addBuiltinClasses would otherwise deadlock.
    run.swap(registrars().waiting);
  }
  for (ClassRegistrar r : run) r();
}

namespace {

// Picks the list by w->parent, so set the parent before inserting and clear it only after
// removing. The reference is into shared state: hold the tree lock while using it.
std::vector<Window*>& siblingsOf(Window* w) {
  return w->parent ? w->parent->children : windows().topLevel;
}

void removeFromParent(Window* w) {
  auto& list = siblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Climbs parents, not owners, so an owned pop-up is its own root.
Window* rootOf(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// Appends parents before their children. DestroyWindow relies on this order, reading the list
// forwards for WM_DESTROY and backwards for WM_NCDESTROY.
void collectSubtree(Window* w, std::vector<Window*>& out) {
  out.push_back(w);
  for (Window* c : w->children) collectSubtree(c, out);
}

LRESULT callProcedure(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(handle, msg, wParam, lParam);
}

// Moves focus to `target` (may be null), activating its top-level window
// first. Messages are sent with no lock held.
HWND changeFocus(Window* target) {
  WindowSystem& ws = windows();
  Window* old;
  Window* oldActive;
  Window* newActive;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    old = live(ws.focus);
    // Setting the focus where it already is sends nothing and leaves the active window alone.
    if (old == target) return old;
    oldActive = live(ws.active);
    // Dropping the focus (null target) keeps the active window active.
    newActive = target ? rootOf(target) : oldActive;
    // The active window changes before the messages go out, so handlers asking GetActiveWindow see
    // the new one. ws.focus still names the old window until WM_KILLFOCUS has been handled.
    if (newActive != oldActive) ws.active = newActive;
  }
  if (newActive != oldActive) {
    if (oldActive) callProcedure(oldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(newActive));
    if (newActive) callProcedure(newActive, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(oldActive));
  }
  if (old) callProcedure(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(target), 0);
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    // The handlers just run may have destroyed the target, so it is checked again. Reading
    // target->alive is valid even then, since the record is kept.
    ws.focus = (target && target->alive) ? target : nullptr;
  }
  if (target && target->alive) callProcedure(target, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

}  // namespace

void focusToOtherApplication() {
  WindowSystem& ws = windows();
  Window* old;
  Window* oldActive;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    old = live(ws.focus);
    oldActive = live(ws.active);
    // Cleared before the messages, while the focus is cleared after them: a handler of WM_ACTIVATE
    // or WM_KILLFOCUS sees no active window but can still read the old focus.
    ws.active = nullptr;
  }
  if (oldActive) callProcedure(oldActive, WM_ACTIVATE, WA_INACTIVE, 0);
  if (old) callProcedure(old, WM_KILLFOCUS, 0, 0);
  std::lock_guard<std::recursive_mutex> hold(ws.lock);
  ws.focus = nullptr;
}

void resetWindowsForTest() {
  WindowSystem& ws = windows();
  std::vector<Window*> tops;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    // A copy, since DestroyWindow edits topLevel while this list is walked.
    tops = ws.topLevel;
  }
  // Goes from the top of the z-order down. A pop-up already destroyed along with its owner is no
  // longer live, so its turn here just returns false.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) DestroyWindow(*it);
  std::lock_guard<std::recursive_mutex> hold(ws.lock);
  ws.timers.clear();
  ws.focus = nullptr;
  ws.active = nullptr;
  ws.cursor = nullptr;
  auto q = currentQueue();
  // Taken inside the tree lock, which is the permitted order. Only the calling thread's queue is
  // emptied; registered classes stay.
  std::lock_guard<std::mutex> qhold(q->mutex);
  q->posted.clear();
  q->quit = false;
  q->quitCode = 0;
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

bool RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->className || !windowClass->procedure) return false;
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  auto& classes = windows().classes;
  // The first registration of a name wins; a later one fails and leaves the existing class
  // unchanged.
  if (classes.count(windowClass->className)) return false;
  classes[windowClass->className] = WindowSystem::ClassInfo{windowClass->procedure, windowClass->style};
  return true;
}

HWND CreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* title,
                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                    HWND parent, uintptr_t menuOrId, void* createParam) {
  // Must come before the class lookup below, or the built-in names would not be found.
  ensureBuiltinClasses();
  WindowSystem& ws = windows();
  Window* w;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    if (!className) return nullptr;
    auto cls = ws.classes.find(className);
    if (cls == ws.classes.end()) return nullptr;
    Window* parentWindow = nullptr;
    if (parent) {
      parentWindow = live(parent);
      if (!parentWindow) return nullptr;
    }
    // Pop-ups and windows without WS_CHILD are top level; a parent given to
    // them is only their owner.
    Window* ownerWindow = nullptr;
    if (!(style & WS_CHILD)) {
      ownerWindow = parentWindow;
      parentWindow = nullptr;
    }
    auto record = std::make_unique<Window>();
    w = record.get();
    // `all` owns the record from here on, and `w` stays valid after destruction. The code below
    // relies on that when handlers destroy the window.
    ws.all.push_back(std::move(record));
    ws.alive.insert(w);
    w->className = className;
    w->title = title ? title : u"";
    w->procedure = cls->second.procedure;
    w->classStyle = cls->second.style;
    // Visibility lives in w->visible alone. The window starts hidden whatever the style says, and
    // ShowWindow at the end acts on WS_VISIBLE.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parentWindow;
    w->owner = ownerWindow;
    // CW_USEDEFAULT in x also overrides y, and in width also overrides height, so the second value
    // of each pair is ignored.
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = kDefaultWidth, height = kDefaultHeight;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // The client edge wins over the border: with both styles the inset is 2, not 3.
    w->inset = (exStyle & WS_EX_CLIENTEDGE) ? 2 : ((style & WS_BORDER) ? 1 : 0);
    w->enabled = !(style & WS_DISABLED);
    // Only a child has an id. For other windows menuOrId is not stored, though WM_CREATE still
    // receives it in the CREATESTRUCT.
    w->id = (style & WS_CHILD) ? menuOrId : 0;
    w->queue = currentQueue();
    // Appending puts the window on top of its siblings. w->parent must already be set, since it
    // selects the list.
    siblingsOf(w).push_back(w);
  }
  // The host learns of the window before WM_CREATE, so that the program's
  // first top-level window is its main window even when WM_CREATE makes
  // other top-level windows (a menu bar, a pop-up).
  if (className != std::u16string_view(kTaskBarClass)) host::windowCreated(w);
  // Position and size are those after the CW_USEDEFAULT substitution, while style is the caller's,
  // WS_VISIBLE included.
  CREATESTRUCT cs{createParam, nullptr, menuOrId, parent, height, width, y, x, style, title,
                  className, exStyle};
  // A handler refuses creation by returning -1. The window is already registered by then, so it
  // goes through the full DestroyWindow path.
  if (SendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed its own window without returning -1.
  if (!IsWindow(w)) return nullptr;
  // Sent while the window is still hidden, so the procedure can lay out its contents before
  // anything is shown.
  SendMessage(w, WM_SIZE, 0, makePointParam(width, height));
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

bool DestroyWindow(HWND handle) {
  WindowSystem& ws = windows();
  // The pop-ups it owns go first (a box or menu left over its owner).
  std::vector<Window*> owned;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    if (!live(handle)) return false;
    for (Window* top : ws.topLevel)
      if (top->owner == handle) owned.push_back(top);
  }
  // The recursion takes care of pop-ups owned by pop-ups. It runs on a copied list with the lock
  // released, because it sends messages.
  for (Window* o : owned) DestroyWindow(o);
  std::vector<Window*> subtree;
  RECT area{};
  bool wasVisible;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    // Looked up again: a handler of one of the pop-ups may have destroyed this window meanwhile.
    Window* w = live(handle);
    if (!w) return false;
    collectSubtree(w, subtree);
    // Visibility and area must be read before the flag below is cleared and the parent link cut;
    // afterwards both answers would be different.
    wasVisible = reallyVisible(w);
    area = screenRect(w);
    w->visible = false;  // nothing draws into it any more
  }
  Window* focus;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    focus = live(ws.focus);
  }
  // Done while the windows are still alive, so the one losing the focus hears WM_KILLFOCUS before
  // WM_DESTROY.
  if (focus && std::find(subtree.begin(), subtree.end(), focus) != subtree.end()) changeFocus(nullptr);
  // WM_DESTROY runs parent first, with the children still alive; WM_NCDESTROY then runs children
  // first, so a parent gets the last message after its whole subtree.
  for (Window* w : subtree) SendMessage(w, WM_DESTROY, 0, 0);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) SendMessage(*it, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    for (Window* w : subtree) {
      // Timers go with their window, so none is left pointing at a dead record.
      ws.timers.erase(std::remove_if(ws.timers.begin(), ws.timers.end(),
                                     [w](const WindowSystem::Timer& t) { return t.window == w; }),
                      ws.timers.end());
      if (ws.focus == w) ws.focus = nullptr;
      if (ws.active == w) ws.active = nullptr;
      w->alive = false;
      ws.alive.erase(w);
      // Pop-ups still owned by a window of the subtree lose the link, so no live window names a
      // dead owner.
      for (Window* top : ws.topLevel)
        if (top->owner == w) top->owner = nullptr;
      w->updatePending = false;
      // Wakes the window's thread so that it looks at its state again. The queue's mutex is taken
      // under the tree lock, as the lock order allows.
      w->queue->poke();
    }
    Window* top = subtree.front();
    // Only the root of the subtree is unlinked; its descendants stay attached to their dead
    // parents. This must precede clearing top->parent, which decides the list to search.
    removeFromParent(top);
    top->parent = nullptr;
    if (!ws.active) {
      // The next visible top-level window becomes the active one.
      for (auto it = ws.topLevel.rbegin(); it != ws.topLevel.rend(); ++it)
        if ((*it)->visible && (*it)->rect.right > (*it)->rect.left) {
          // Only the record changes: no WM_ACTIVATE is sent and the focus is not moved.
          ws.active = *it;
          break;
        }
    }
    if (wasVisible) invalidateScreenArea(area);
  }
  host::windowDestroyed(handle);
  return true;
}

bool IsWindow(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  return live(handle) != nullptr;
}

LRESULT DefWindowProc(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_PAINT:
      // An unhandled paint must still validate the window, or its update region would remain
      // pending.
      ValidateRect(handle, nullptr);
      return 0;
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> hold(windows().lock);
      if (Window* w = live(handle)) w->font = reinterpret_cast<Font*>(wParam);
      if (lParam) InvalidateRect(handle, nullptr, true);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::recursive_mutex> hold(windows().lock);
      Window* w = live(handle);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETTEXT: {
      std::lock_guard<std::recursive_mutex> hold(windows().lock);
      Window* w = live(handle);
      if (!w) return 0;
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      // Null text empties the title. The 1 returned below is what SetWindowText reports as
      // success.
      w->title = text ? text : u"";
      return 1;
    }
    default:
      return 0;
  }
}

// Calls the given procedure directly instead of the window's current one, so a subclass can pass a
// message on without re-entering itself.
LRESULT CallWindowProc(WNDPROC previous, HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (!previous) return 0;
  return previous(handle, msg, wParam, lParam);
}

// Returns the previous value. Zero is ambiguous: it may mean a dead handle, an unknown index or an
// old value of zero.
intptr_t SetWindowLong(HWND handle, int32_t index, intptr_t value) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<intptr_t>(w->procedure);
      // A zero value leaves the procedure in place, so a window always keeps one it can be called
      // through.
      if (value) w->procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    case GWL_STYLE:
      old = static_cast<intptr_t>(w->style | (w->visible ? WS_VISIBLE : 0));
      // WS_VISIBLE in the new value is ignored; ShowWindow is the way to change visibility, as it
      // also repaints and notifies. The old value above does report the bit, taken from
      // w->visible.
      w->style = static_cast<uint32_t>(value) & ~WS_VISIBLE;
      break;
    case GWL_EXSTYLE:
      old = w->exStyle;
      w->exStyle = static_cast<uint32_t>(value);
      break;
    case GWL_ID:
      old = static_cast<intptr_t>(w->id);
      w->id = static_cast<uintptr_t>(value);
      break;
    default:
      break;
  }
  return old;
}

intptr_t GetWindowLong(HWND handle, int32_t index) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<intptr_t>(w->procedure);
    case GWL_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<intptr_t>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return w->exStyle;
    case GWL_ID: return static_cast<intptr_t>(w->id);
    default: return 0;
  }
}

HWND SetFocus(HWND handle) {
  Window* target = nullptr;
  if (handle) {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    target = live(handle);
    // A stale handle leaves the focus where it is, unlike null, which takes it away.
    if (!target) return nullptr;
  }
  return changeFocus(target);
}

HWND GetFocus() {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  return live(windows().focus);
}

HWND GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  return live(windows().active);
}

bool ShowWindow(HWND handle, int32_t command) {
  WindowSystem& ws = windows();
  bool wasVisible;
  // Every command other than SW_HIDE simply shows the window.
  bool show = command != SW_HIDE;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    Window* w = live(handle);
    if (!w) return false;
    wasVisible = w->visible;
    if (wasVisible == show) return wasVisible;
    // Both are read before the flag flips; once hidden, the window would no longer count as having
    // been visible.
    RECT before = screenRect(w);
    bool shownBefore = reallyVisible(w);
    w->visible = show;
    if (show) {
      // A child shown under a hidden parent only gets its flag set. It is painted when the parent
      // is shown, because the whole subtree is invalidated then.
      if (reallyVisible(w)) {
        std::vector<Window*> subtree;
        collectSubtree(w, subtree);
        for (Window* s : subtree)
          if (reallyVisible(s)) invalidateWindow(s, nullptr, true);
      }
    } else if (shownBefore) {
      invalidateScreenArea(before);
    }
  }
  SendMessage(handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
  // The first ordinary top-level window shown becomes the active window
  // and takes the focus, as the program's main window does on the device.
  // Pop-ups (menus, boxes, the soft-key bar) take the focus themselves.
  bool activate = false;
  if (show) {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    // Looked up afresh, since the WM_SHOWWINDOW handler may have hidden or destroyed the window or
    // moved the focus.
    Window* w = live(handle);
    activate = w && !w->parent && !w->owner && !(w->style & WS_POPUP) && !live(ws.active) &&
               !live(ws.focus) && w->visible;
  }
  if (activate) changeFocus(handle);
  return wasVisible;
}

bool IsWindowVisible(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  return w && reallyVisible(w);
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
// WM_ENABLE is sent only on a real change.
bool EnableWindow(HWND handle, bool enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(handle);
    if (!w) return false;
    wasDisabled = !w->enabled;
    if (w->enabled == enable) return wasDisabled;
    w->enabled = enable;
    if (reallyVisible(w)) invalidateWindow(w, nullptr, true);
  }
  SendMessage(handle, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool IsWindowEnabled(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  return w && w->enabled;
}

bool MoveWindow(HWND handle, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(handle);
    if (!w) return false;
    // The old place is needed after the move, to repaint what the window uncovers there. The
    // coordinates passed in are relative to the parent's client area.
    RECT before = screenRect(w);
    bool shown = reallyVisible(w);
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (shown && repaint) {
      invalidateScreenArea(before);
      std::vector<Window*> subtree;
      collectSubtree(w, subtree);
      // Each descendant moves along with the window, so each visible one is repainted at its new
      // place too.
      for (Window* s : subtree)
        if (reallyVisible(s)) invalidateWindow(s, nullptr, true);
    }
  }
  SendMessage(handle, WM_MOVE, 0, makePointParam(x, y));
  SendMessage(handle, WM_SIZE, 0, makePointParam(width, height));
  return true;
}

bool GetWindowRect(HWND handle, RECT* rect) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w || !rect) return false;
  *rect = screenRect(w);
  return true;
}

// The origin is always (0,0): a window of 100 by 50 with inset 2 gives {0, 0, 96, 46}.
bool GetClientRect(HWND handle, RECT* rect) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w || !rect) return false;
  RECT c = clientScreenRect(w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return true;
}

bool SetForegroundWindow(HWND handle) {
  // The low bit of the handle asks for the owned pop-ups too; windows here
  // are aligned records, so the bit is simply dropped.
  HWND clean = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(handle) & ~uintptr_t{1});
  Window* w;
  Window* focus;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    w = live(clean);
    if (!w) return false;
    // A child's handle raises the top-level window it sits in.
    w = rootOf(w);
    auto& tops = windows().topLevel;
    // Raise it above the other top-level windows, keeping its pop-ups above it.
    tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
    // With A owning P, the order [A, P, B] becomes [P, B, A] here and [B, A, P] after the loop
    // below.
    tops.push_back(w);
    // Collected first because the loop that follows reorders tops. The pop-ups keep their order
    // among themselves.
    std::vector<Window*> owned;
    for (Window* t : tops)
      if (t->owner == w) owned.push_back(t);
    for (Window* o : owned) {
      tops.erase(std::remove(tops.begin(), tops.end(), o), tops.end());
      tops.push_back(o);
      if (reallyVisible(o)) invalidateWindow(o, nullptr, true);
    }
    if (reallyVisible(w)) invalidateWindow(w, nullptr, true);
    focus = live(windows().focus);
  }
  // A focus already inside this window stays on its control; otherwise the top-level window itself
  // takes it.
  if (!focus || rootOf(focus) != w) changeFocus(w);
  host::raiseHostWindow();
  return true;
}

namespace {
LRESULT taskBarProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, msg, wParam, lParam);
}

void ensureTaskBar() {
  // Makes lookup and creation one step, so two threads can't both make a bar. The tree lock can't
  // serve for this, as it must be free while CreateWindowEx sends messages.
  static std::mutex making;
  std::lock_guard<std::mutex> once(making);
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    for (Window* w : windows().topLevel)
      if (w->className == kTaskBarClass) return;
    windows().classes[kTaskBarClass] = WindowSystem::ClassInfo{taskBarProcedure, 0};
  }
  HWND bar = CreateWindowEx(0, kTaskBarClass, u"", WS_POPUP, 0, 0, 176, 0, nullptr, 0, nullptr);
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  // Sets the flag directly, so there is no WM_SHOWWINDOW and no repaint.
  if (Window* w = live(bar)) w->visible = true;  // shown, as the device starts with it
}
}  // namespace

// Searches top-level windows from the top of the z-order down. A null name or title matches
// anything; otherwise the comparison is exact, case included.
HWND FindWindow(const char16_t* className, const char16_t* title) {
  ensureBuiltinClasses();
  // Must run before the tree lock is taken, because making the bar sends messages.
  if (className && std::u16string_view(className) == kTaskBarClass) ensureTaskBar();
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  for (auto it = windows().topLevel.rbegin(); it != windows().topLevel.rend(); ++it) {
    Window* w = *it;
    if (className && w->className != className) continue;
    if (title && w->title != title) continue;
    return w;
  }
  return nullptr;
}

// Null for a top-level window even when it has an owner.
HWND GetParent(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  return w ? w->parent : nullptr;
}

bool SetWindowText(HWND handle, const char16_t* text) {
  // Sent as a message so that the window's procedure can react to the new text. GetWindowText
  // reads the stored title without asking the procedure.
  bool ok = SendMessage(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
  InvalidateRect(handle, nullptr, true);
  return ok;
}

WString GetWindowText(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  return w ? w->title : WString();
}

// With the client origin at (16,26), the point (20,30) becomes (4,4). Points left of or above the
// client area come out negative.
bool ScreenToClient(HWND handle, POINT* point) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w || !point) return false;
  RECT c = clientScreenRect(w);
  point->x -= c.left;
  point->y -= c.top;
  return true;
}

bool ClientToScreen(HWND handle, POINT* point) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w || !point) return false;
  RECT c = clientScreenRect(w);
  point->x += c.left;
  point->y += c.top;
  return true;
}

namespace {
// Right and bottom are outside, so of two windows sharing an edge only one claims a point on it.
bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
Window* hitTest(Window* w, POINT p) {
  // A child is tried only when the point is inside its parent, so parts sticking out can't be hit.
  // The window's own flag suffices, as the recursion comes down through visible parents.
  if (!w->visible || !contains(screenRect(w), p)) return nullptr;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (Window* hit = hitTest(*it, p)) return hit;
  // No child took the point, so it belongs to this window, its frame included. Being disabled
  // doesn't exclude a window.
  return w;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  for (auto it = windows().topLevel.rbegin(); it != windows().topLevel.rend(); ++it)
    if (Window* hit = hitTest(*it, point)) return hit;
  return nullptr;
}

struct Cursor {
  uintptr_t id;
};

HCURSOR LoadCursor(void* instance, uintptr_t id) {
  if (instance) return nullptr;  // only the standard cursors exist
  // Static objects, so a given id yields the same pointer on each call and handles can be
  // compared.
  static Cursor arrow{IDC_ARROW}, wait{IDC_WAIT};
  if (id == IDC_ARROW) return &arrow;
  if (id == IDC_WAIT) return &wait;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    old = windows().cursor;
    windows().cursor = cursor;
  }
  // Called after the lock is released. The host learns only whether the wait cursor is on; null
  // counts as not waiting.
  host::cursorChanged(cursor && cursor->id == IDC_WAIT);
  return old;
}

}  // namespace plat
