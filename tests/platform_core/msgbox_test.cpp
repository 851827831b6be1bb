/*
 * Sends message boxes through a replaceable handler that sees each call and supplies the answer. A
 * recorder takes over while it is in scope and then puts the earlier handler back.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(MessageBoxes, RecorderSeesEveryBoxAndRestoresTheHandler) {
  int outer = 0;
  auto previous = setMessageBoxHandler([&](const MessageBoxCall&) { return ++outer, 7; });
  {
    MessageBoxRecorder recorder;
    EXPECT_EQ(MessageBox(nullptr, u"Cannot open file", u"Load Error", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_ICONINFORMATION), IDOK);
    auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, u"Cannot open file");
    EXPECT_EQ(calls[0].caption, u"Load Error");
    EXPECT_EQ(calls[1].type, MB_ICONINFORMATION);
    recorder.clear();
    EXPECT_TRUE(recorder.calls().empty());
  }
  EXPECT_EQ(MessageBox(nullptr, u"t", u"c", MB_OK), 7);
  // A count of one shows that the two boxes raised under the recorder did not reach this handler.
  EXPECT_EQ(outer, 1);
  setMessageBoxHandler(previous);
}

TEST(MessageBoxes, DefaultHandlerAnswersOk) {
  setMessageBoxHandler(nullptr);
  EXPECT_EQ(MessageBox(nullptr, u"text", u"caption", MB_OK), IDOK);
}
