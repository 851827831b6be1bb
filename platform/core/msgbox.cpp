// The message-box dispatcher: boxes go to the on-screen box unless a test
// or a host installed another handler.
#include "platform/msgbox.h"

#include <atomic>
#include <mutex>

namespace plat::ui {
int showMessageBox(const MessageBoxCall& call);
}

namespace plat {
namespace {

int screenBox(const MessageBoxCall& call) { return ui::showMessageBox(call); }
std::atomic<bool> boxesWait{false};

struct Dispatch {
  std::mutex lock;
  MessageBoxHandler handler = screenBox;
  std::vector<MessageBoxCall> recorded;  // filled while a recorder lives
};

Dispatch& dispatch() {
  static Dispatch d;
  return d;
}

}  // namespace

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, uint32_t type) {
  MessageBoxCall call{owner, text ? WString(text) : WString(), caption ? WString(caption) : WString(),
                      type};
  MessageBoxHandler handler;
  {
    Dispatch& d = dispatch();
    std::lock_guard<std::mutex> held(d.lock);
    handler = d.handler;
  }
  // Called without the lock: a real box runs a modal loop for a while.
  return handler ? handler(call) : IDOK;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  Dispatch& d = dispatch();
  std::lock_guard<std::mutex> held(d.lock);
  MessageBoxHandler previous = std::move(d.handler);
  d.handler = handler ? std::move(handler) : MessageBoxHandler(screenBox);
  return previous;
}

void setMessageBoxesWait(bool wait) { boxesWait.store(wait); }
bool messageBoxesWait() { return boxesWait.load(); }

MessageBoxRecorder::MessageBoxRecorder() {
  clear();
  previous_ = setMessageBoxHandler([](const MessageBoxCall& call) {
    Dispatch& d = dispatch();
    std::lock_guard<std::mutex> held(d.lock);
    d.recorded.push_back(call);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { setMessageBoxHandler(std::move(previous_)); }

std::vector<MessageBoxCall> MessageBoxRecorder::calls() const {
  Dispatch& d = dispatch();
  std::lock_guard<std::mutex> held(d.lock);
  return d.recorded;
}

void MessageBoxRecorder::clear() {
  Dispatch& d = dispatch();
  std::lock_guard<std::mutex> held(d.lock);
  d.recorded.clear();
}

}  // namespace plat
