#pragma once
// Message boxes. Every failure the player reports reaches the user here, with
// a fixed text and caption. The running host decides how a box is shown: the
// SDL host draws a modal box on the screen; the headless host answers OK and
// logs it. Tests install a recorder.
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/types.h"

namespace plat {

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, uint32_t type);

struct MessageBoxCall {
  HWND owner;
  WString text;
  WString caption;
  uint32_t type;
};
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
// Replaces the handler; returns the previous one. The default handler logs
// the box to stderr and answers IDOK.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Test helper: records every box shown while it lives and answers IDOK.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  std::vector<MessageBoxCall> calls() const;
  void clear();

 private:
  MessageBoxHandler previous_;
};

}  // namespace plat
