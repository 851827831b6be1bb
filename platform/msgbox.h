#pragma once
// Message boxes. Every failure the player reports reaches the user here, with
// a fixed text and caption. Every box is logged (caption and text). A
// scripted host's queued answer answers it at once; otherwise, while boxes
// wait (the SDL host turns that on), it is drawn on the screen and is modal
// until the user answers it (Enter, a soft key, back, or a tap on OK) or a
// scripted answer arrives; while they do not wait (the headless host, a
// program without a host) it is answered OK. Tests install a recorder.
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/types.h"

namespace plat {

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, uint32_t type);

struct MessageBoxCall {
  HWND owner;
  WString text;
  WString caption;
  uint32_t type;
};
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
// Replaces the handler; returns the previous one. The default handler is the
// on-screen box described above.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Whether boxes wait for an answer on the screen (default: no).
void setMessageBoxesWait(bool wait);
bool messageBoxesWait();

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
