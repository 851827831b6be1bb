// The message-box dispatcher: the running host installs the handler that
// shows a box; until then boxes are logged and answered with OK.
#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {

int logBox(const MessageBoxCall& call) {
  std::fprintf(stderr, "[MessageBox] %s: %s\n", toUtf8(call.caption).c_str(),
               toUtf8(call.text).c_str());
  return IDOK;
}

struct Dispatch {
  std::mutex lock;
  MessageBoxHandler handler = logBox;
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
  d.handler = handler ? std::move(handler) : MessageBoxHandler(logBox);
  return previous;
}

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
