// Per-thread message queues: posting, sending within and across threads,
// retrieval in the system's order (sent messages, posted messages, the quit
// message, WM_PAINT, WM_TIMER), timers and the update regions behind
// WM_PAINT.
#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/threads.h"
#include "platform/ui/window_system.h"

namespace plat::ui {

// The counter changes under the mutex that waiters hold while they test it, so a wake-up cannot
// slip in between their test and their sleep.
void Queue::poke() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    ++generation;
  }
  wake.notify_all();
}

// True only while the thread sleeps in retrieve() and nothing has reached it since. A change of
// generation makes this false at once, even before the woken thread gets to run.
bool Queue::idle() {
  std::lock_guard<std::mutex> hold(mutex);
  return blocked && blockedGeneration == generation && posted.empty() && incoming.empty();
}

namespace {

// Completes every send still waiting on a queue whose thread has ended.
void abandon(Queue& q) {
  // The list is taken out under the queue's own mutex and completed afterwards, so two queue
  // mutexes are never held together here. Setting `dead` in the same step means later posts and
  // sends are refused.
  std::deque<SentMessage*> pending;
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    q.dead = true;
    pending.swap(q.incoming);
  }
  for (SentMessage* s : pending) {
    // The record lives on the sender's stack and may vanish once the sender sees `done`. This copy
    // keeps the sender's queue alive for the notify, and `s` must not be touched after the unlock.
    auto sender = s->sender;
    {
      std::lock_guard<std::mutex> hold(sender->mutex);
      s->result = 0;
      s->done = true;
      ++sender->generation;
    }
    sender->wake.notify_all();
  }
}

// Held as a thread_local by currentQueue(), so the destructor runs when the thread ends and
// releases the senders still waiting. Windows, timers and other threads may keep the Queue itself
// alive longer.
struct QueueHolder {
  std::shared_ptr<Queue> queue = std::make_shared<Queue>();
  QueueHolder() { queue->thread = std::this_thread::get_id(); }
  ~QueueHolder() { abandon(*queue); }
};

// The pair 0, 0 means no filter; otherwise both ends are included.
bool inRange(uint32_t msg, uint32_t first, uint32_t last) {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

// The filter window and its descendants (tree lock taken here, before any
// queue mutex).
std::unordered_set<HWND> filterSet(HWND filter) {
  // The set is also empty for a window that is no longer live. nextMessage tests the filter
  // separately, so such a filter matches no posted message instead of all of them.
  std::unordered_set<HWND> set;
  if (!filter) return set;
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  std::vector<Window*> stack;
  if (Window* w = live(filter)) stack.push_back(w);
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    set.insert(w);
    for (Window* c : w->children) stack.push_back(c);
  }
  return set;
}

// Only the lookup takes the tree lock; this hold is dropped before the call, because the procedure
// may run for long or send to a thread that needs the lock. A window that is gone yields 0.
LRESULT callDirect(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(handle);
    if (!w) return 0;
    procedure = w->procedure;
  }
  return procedure ? procedure(handle, msg, wParam, lParam) : 0;
}

// Handles every message sent to this thread from others. Returns true when
// one was handled.
bool serveIncoming(Queue& q) {
  bool any = false;
  for (;;) {
    SentMessage* s;
    {
      std::lock_guard<std::mutex> hold(q.mutex);
      if (q.incoming.empty()) return any;
      // The entry is popped before its procedure runs. That procedure may send a message itself
      // and so re-enter this function, which then continues with the later entries.
      s = q.incoming.front();
      q.incoming.pop_front();
    }
    LRESULT result = callDirect(s->window, s->message, s->wParam, s->lParam);
    // As in abandon(), the record may be gone once the sender's mutex is released, so the queue
    // pointer is copied first.
    auto sender = s->sender;
    {
      std::lock_guard<std::mutex> hold(sender->mutex);
      s->result = result;
      s->done = true;
      ++sender->generation;
    }
    sender->wake.notify_all();
    any = true;
  }
}

DWORD now() { return GetTickCount(); }
// The signed difference survives the wrap of the tick counter: when = 0xFFFFFFF0 and at = 0x10
// differ by 32, so the timer is due. It holds while the two are less than 2^31 ms apart.
bool due(DWORD when, DWORD at) { return static_cast<int32_t>(at - when) >= 0; }

// A window of this thread that needs painting, parents before children and
// lower windows before higher ones. Tree lock held.
Window* findPaint(const Queue* q, Window* w, HWND filter) {
  // A hidden window hides its whole subtree.
  if (!w->visible) return nullptr;
  // Here the filter must be the window itself, whereas posted messages also match its descendants.
  if (w->updatePending && w->queue.get() == q && (!filter || filter == w)) return w;
  for (Window* c : w->children)
    if (Window* p = findPaint(q, c, filter)) return p;
  return nullptr;
}

// Quit is kept apart from Message because GetMessage must return false for it, while PeekMessage
// returns true.
enum class Found { None, Message, Quit };

// Looks for the next message without waiting. `waitMs` receives the clock
// time until the next timer is due (or -1).
Found nextMessage(Queue& q, MSG* msg, HWND filter, uint32_t first, uint32_t last, bool remove,
                  int64_t* waitMs) {
  *waitMs = -1;
  auto allowed = filterSet(filter);
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!inRange(it->message, first, last)) continue;
      if (filter && !allowed.count(it->window)) continue;
      *msg = *it;
      if (remove) q.posted.erase(it);
      return Found::Message;
    }
    // Reached only when no posted message matched, so matching posts are delivered before the
    // quit. The message range does not hold it back, but a window filter does.
    if (q.quit && !filter) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, now(), {0, 0}};
      if (remove) q.quit = false;
      return Found::Quit;
    }
  }
  WindowSystem& ws = windows();
  // The queue's mutex has been released by now. invalidateWindow pokes a queue with the tree lock
  // held, so taking the two in the opposite order here could deadlock.
  std::lock_guard<std::recursive_mutex> hold(ws.lock);
  if (inRange(WM_PAINT, first, last)) {
    for (Window* top : ws.topLevel) {
      if (Window* p = findPaint(&q, top, filter)) {
        *msg = MSG{p, WM_PAINT, 0, 0, now(), {0, 0}};
        if (remove) {
          // The message itself validates the region, so a procedure that
          // paints nothing cannot make the queue spin.
          p->painting = p->update;
          p->updatePending = false;
        }
        return Found::Message;
      }
    }
  }
  // If WM_TIMER is outside the range, waitMs stays -1 and timers do not cut the caller's sleep
  // short.
  if (inRange(WM_TIMER, first, last)) {
    DWORD t = now();
    int64_t soonest = -1;
    for (auto& timer : ws.timers) {
      if (timer.queue.get() != &q) continue;
      if (filter && timer.window != filter) continue;
      if (due(timer.due, t)) {
        *msg = MSG{timer.window, WM_TIMER, timer.id, 0, t, {0, 0}};
        // The next time counts from now, not from the missed one, so a slow thread gets no
        // backlog. With a period of 100, a timer due at 1000 but fetched at 1350 is next due at
        // 1450.
        if (remove) timer.due = t + timer.period;
        return Found::Message;
      }
      int64_t left = static_cast<int32_t>(timer.due - t);
      if (soonest < 0 || left < soonest) soonest = left;
    }
    *waitMs = soonest;
  }
  return Found::None;
}

}  // namespace

// The quit is a flag, not a queued message: a second call before retrieval only replaces the exit
// code, and a single WM_QUIT is delivered.
void postQuitTo(Queue& q, int32_t exitCode) {
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    q.quit = true;
    q.quitCode = exitCode;
    ++q.generation;
  }
  q.wake.notify_all();
}

// The first call on a thread creates its queue; later calls on that thread return the same one.
std::shared_ptr<Queue> currentQueue() {
  thread_local QueueHolder holder;
  return holder.queue;
}

// Takes no tree lock itself, so the caller must hold it. The rectangle is in client coordinates
// and is cut to the client area; null means all of it.
void invalidateWindow(Window* w, const RECT* clientRect, bool erase) {
  RECT c = clientScreenRect(w);
  RECT all{0, 0, c.right - c.left, c.bottom - c.top};
  RECT r = clientRect ? intersect(*clientRect, all) : all;
  // A given rectangle that lies wholly outside is dropped, but a null one marks even an empty
  // client area as pending.
  if (rectEmpty(r) && clientRect) return;
  // The old region counts only while it is pending; after a paint or validation `update` still
  // holds stale values.
  w->update = w->updatePending ? unite(w->update, r) : r;
  w->updatePending = true;
  // An erase request is kept even when a later call for the same region does not ask for one.
  w->eraseBackground = w->eraseBackground || erase;
  w->queue->poke();
}

namespace {
void invalidateUnder(Window* w, const RECT& area) {
  if (!w->visible) return;
  RECT hit = intersect(screenRect(w), area);
  if (rectEmpty(hit)) return;
  RECT c = clientScreenRect(w);
  // From screen to client coordinates: with the client area at (10, 30), a hit of (10, 30, 50, 60)
  // becomes (0, 0, 40, 30). If only the frame was hit this is empty, yet the children are still
  // visited.
  RECT local = offset(intersect(hit, c), -c.left, -c.top);
  if (!rectEmpty(local)) invalidateWindow(w, &local, true);
  for (Window* child : w->children) invalidateUnder(child, area);
}
}  // namespace

void invalidateScreenArea(const RECT& area) {
  for (Window* top : windows().topLevel) invalidateUnder(top, area);
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

// With a null handle the message goes to the calling thread's own queue and carries no window.
// True means queued, not handled.
bool PostMessage(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q;
  if (!handle) {
    q = currentQueue();
  } else {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(handle);
    if (!w) return false;
    q = w->queue;
  }
  {
    std::lock_guard<std::mutex> hold(q->mutex);
    // Tested under the mutex that abandon() holds when it sets the flag, so no message is added
    // once the thread's queue has been closed.
    if (q->dead) return false;
    q->posted.push_back(MSG{handle, msg, wParam, lParam, GetTickCount(), {0, 0}});
    ++q->generation;
  }
  q->wake.notify_all();
  return true;
}

LRESULT SendMessage(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(handle);
    if (!w) return 0;
    target = w->queue;
  }
  auto self = currentQueue();
  // A window of the same thread is called like a function. Queuing the message would block this
  // thread on itself.
  if (target == self) return callDirect(handle, msg, wParam, lParam);
  // The target works on this stack object through a pointer, so once it is queued the function
  // must not return before `done` is set. If the target thread ends first, abandon() sets it with
  // result 0.
  SentMessage sent{handle, msg, wParam, lParam, 0, false, self};
  {
    std::lock_guard<std::mutex> hold(target->mutex);
    if (target->dead) return 0;
    target->incoming.push_back(&sent);
    ++target->generation;
  }
  target->wake.notify_all();
  // Wait for the result, serving the sends that other threads (the target
  // among them) make to this thread meanwhile.
  for (;;) {
    serveIncoming(*self);
    // `done` and `result` are written under this thread's mutex, so they are read under it as
    // well.
    std::unique_lock<std::mutex> hold(self->mutex);
    if (sent.done) return sent.result;
    if (!self->incoming.empty()) continue;
    // Posted messages do not end this wait; they stay queued until the thread next retrieves
    // messages.
    self->wake.wait(hold, [&] { return sent.done || !self->incoming.empty(); });
    if (sent.done) return sent.result;
  }
}

void PostQuitMessage(int32_t exitCode) { postQuitTo(*currentQueue(), exitCode); }

namespace {
bool retrieve(MSG* msg, HWND filter, uint32_t first, uint32_t last, uint32_t remove, bool wait) {
  auto q = currentQueue();
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> hold(q->mutex);
      // Read before looking for messages. Anything that arrives during the search changes the
      // counter, and the comparison before the sleep then starts another round instead of missing
      // it.
      seen = q->generation;
    }
    // Sent messages are served first in each round, even if the caller's filter would exclude
    // them.
    serveIncoming(*q);
    int64_t waitMs;
    Found f = nextMessage(*q, msg, filter, first, last, (remove & PM_REMOVE) != 0, &waitMs);
    if (f == Found::Message) return true;
    if (f == Found::Quit) return wait ? false : true;
    if (!wait) return false;
    std::unique_lock<std::mutex> hold(q->mutex);
    if (q->generation != seen || !q->incoming.empty()) continue;
    // Recorded under the mutex so that idle() sees both fields together.
    q->blocked = true;
    q->blockedGeneration = seen;
    if (waitMs < 0) {
      q->wake.wait(hold, [&] { return q->generation != seen; });
    } else {
      double realMs = clock::toRealMs(static_cast<double>(waitMs));
      // Timers run on the tick clock, so the wait is converted to real time first. The extra
      // microsecond makes up for the truncation: 2.5 ms becomes 2501 microseconds.
      auto span = std::chrono::microseconds(static_cast<int64_t>(realMs * 1000.0) + 1);
      // Timeout and wake-up are treated alike: the loop searches again and finds out what is
      // ready.
      q->wake.wait_for(hold, span, [&] { return q->generation != seen; });
    }
    q->blocked = false;
  }
}
}  // namespace

bool GetMessage(MSG* msg, HWND window, uint32_t first, uint32_t last) {
  MSG local;
  if (!msg) msg = &local;
  return retrieve(msg, window, first, last, PM_REMOVE, true);
}

bool PeekMessage(MSG* msg, HWND window, uint32_t first, uint32_t last, uint32_t remove) {
  MSG local;
  if (!msg) msg = &local;
  return retrieve(msg, window, first, last, remove, false);
}

bool WaitMessage() {
  MSG msg;
  while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    auto q = currentQueue();
    std::unique_lock<std::mutex> hold(q->mutex);
    uint64_t seen = q->generation;
    // The time limit is needed: a timer coming due does not change the counter, and neither does a
    // message that landed just before `seen` was read. Both are found by the next peek, within
    // about 50 ms.
    q->wake.wait_for(hold, std::chrono::milliseconds(50), [&] { return q->generation != seen; });
  }
  return true;
}

bool TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return false;
  uint32_t vk = static_cast<uint32_t>(msg->wParam);
  char16_t ch = 0;
  // The codes of these keys equal their characters, so 0x35 gives '5'. Other keys produce no
  // WM_CHAR.
  if (vk >= 0x30 && vk <= 0x39) ch = static_cast<char16_t>(vk);
  else if (vk == VK_BACK || vk == VK_RETURN || vk == VK_SPACE) ch = static_cast<char16_t>(vk);
  if (!ch) return false;
  // Goes behind the messages already posted; the key-down message itself still has to be
  // dispatched by the caller.
  PostMessage(msg->window, WM_CHAR, ch, msg->lParam);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->window) return 0;
  return callDirect(msg->window, msg->message, msg->wParam, msg->lParam);
}

uintptr_t SetTimer(HWND handle, uintptr_t id, uint32_t milliseconds, void* reserved) {
  (void)reserved;
  WindowSystem& ws = windows();
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::recursive_mutex> hold(ws.lock);
    Window* w = nullptr;
    if (handle) {
      w = live(handle);
      if (!w) return 0;
      q = w->queue;
    } else {
      q = currentQueue();
      // Without a window the id passed in is ignored and a fresh one is handed out, which the
      // caller needs for KillTimer.
      id = ++ws.nextTimerId;
    }
    uint32_t period = std::max<uint32_t>(milliseconds, 10);  // the system's shortest timer
    DWORD dueAt = GetTickCount() + period;
    // Setting a timer that already exists restarts it with the new period instead of adding a
    // second one.
    auto it = std::find_if(ws.timers.begin(), ws.timers.end(), [&](const WindowSystem::Timer& t) {
      return t.window == w && t.id == id && t.queue == q;
    });
    if (it != ws.timers.end()) {
      it->period = period;
      it->due = dueAt;
    } else {
      ws.timers.push_back(WindowSystem::Timer{w, id, period, dueAt, q});
    }
  }
  // The owning thread may be asleep with a wait worked out from the old timers; this makes it
  // compute a new one.
  q->poke();
  // 0 means failure, so a window timer with id 0 reports 1. It is still stored, and must be
  // killed, under id 0.
  return handle ? (id ? id : 1) : id;
}

// WM_TIMER is made at retrieval and never queued, so a removed timer leaves no stray message
// behind in the queue.
bool KillTimer(HWND handle, uintptr_t id) {
  WindowSystem& ws = windows();
  std::lock_guard<std::recursive_mutex> hold(ws.lock);
  auto before = ws.timers.size();
  ws.timers.erase(std::remove_if(ws.timers.begin(), ws.timers.end(),
                                 [&](const WindowSystem::Timer& t) {
                                   return t.window == handle && t.id == id;
                                 }),
                  ws.timers.end());
  return ws.timers.size() != before;
}

bool InvalidateRect(HWND handle, const RECT* rect, bool erase) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  if (!handle) {
    invalidateScreenArea(RECT{0, 0, 176, 220});
    return true;
  }
  Window* w = live(handle);
  if (!w) return false;
  // A window that is not really visible is left unmarked, yet the call still succeeds.
  if (reallyVisible(w)) invalidateWindow(w, rect, erase);
  return true;
}

bool ValidateRect(HWND handle, const RECT* rect) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w) return false;
  if (!rect) {
    w->updatePending = false;
  } else if (w->updatePending) {
    // With (0, 0, 50, 50) pending, validating (0, 0, 50, 40) changes nothing.
    RECT left = w->update;
    // Only a rectangle that covers the region removes it; partial validation
    // keeps the whole bounding rectangle pending.
    if (rect->left <= left.left && rect->top <= left.top && rect->right >= left.right &&
        rect->bottom >= left.bottom)
      w->updatePending = false;
  }
  return true;
}

bool UpdateWindow(HWND handle) {
  Window* w;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    w = live(handle);
    if (!w || !w->updatePending || !reallyVisible(w)) return w != nullptr;
    // The same hand-over as in nextMessage: the region moves to `painting` and is no longer
    // pending, so the queue does not deliver a second WM_PAINT for it.
    w->painting = w->update;
    w->updatePending = false;
  }
  // Sent after the tree lock is released, since the window may belong to another thread that needs
  // the lock to look up its procedure.
  SendMessage(handle, WM_PAINT, 0, 0);
  return true;
}

}  // namespace plat
