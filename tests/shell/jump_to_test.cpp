// Jump To: the time typed as seconds or as [h:]mm:ss, starting from the
// current position; -1 when cancelled; a time it cannot read is explained.
#include "tests/shell/dialogs_fixture.h"

namespace lvx_test_shell {
namespace {

using namespace plat;

TEST(TimeEntry, ReadsSecondsAndClockTimes) {
  // Only the leading part may pass 59: 75:00 is 4500 seconds, but 1:60 and 1:60:00 are refused.
  // The highest time is 99:59:59, or 99*3600 + 59*60 + 59 = 359999. A single digit after the colon
  // means units, so 1:5 is 65.
  const struct {
    const char16_t* text;
    int32_t seconds;  // -1: refused
  } cases[] = {{u"75", 75},         {u"1:15", 75},      {u"01:15", 75},      {u" 1:15 ", 75},
               {u"0", 0},           {u"1:02:05", 3725}, {u"75:00", 4500},    {u"99:59:59", 359999},
               {u"359999", 359999}, {u"360000", -1},    {u"1:60", -1},       {u"1:60:00", -1},
               {u"1:5", 65},        {u"1:005", -1},     {u"", -1},           {u":15", -1},
               {u"1:", -1},         {u"1:2:3:4", -1},   {u"-5", -1},         {u"1.5", -1},
               {u"9999999999", -1}, {u"1 5", -1}};
  for (const auto& c : cases) {
    std::optional<int32_t> got = shell::parseTimeEntry(c.text);
    EXPECT_EQ(got.value_or(-1), c.seconds) << toUtf8(c.text);
  }
  // Hours appear only when there are some: 3725 = 3600 + 2*60 + 5 gives 1:02:05.
  EXPECT_EQ(shell::formatTimeEntry(75), u"01:15");
  EXPECT_EQ(shell::formatTimeEntry(3725), u"1:02:05");
  EXPECT_EQ(shell::formatTimeEntry(0), u"00:00");
}

class JumpToTest : public ShellDialogTest {
 protected:
  // The last step has to close the dialog, and none may close it sooner, since drive() fails when
  // steps are left over.
  int32_t run(int32_t now, std::vector<Step> steps) {
    return static_cast<int32_t>(drive([&](HWND owner) { return JumpTo(owner, now); }, std::move(steps)));
  }
};

TEST_F(JumpToTest, TheTypedTimeReplacesTheCurrentPosition) {
  WString shown;
  std::string picture;
  // The field is read in a step because it exists only while the dialog is up. Typing needs no
  // Back first: the first digit replaces 00:42.
  EXPECT_EQ(run(42, {[&] { shown = GetDlgItemText(dialog(), 302); }, shot("jump-to", &picture),
                     [] { type(u"75"); }, [] { press(VK_F1); }}),
            75);
  EXPECT_EQ(shown, u"00:42");
  EXPECT_EQ(picture, "");
  EXPECT_EQ(run(42, {[] { type(u"1:15"), press(VK_RETURN); }}), 75);
  // Keypad digits type as well.
  EXPECT_EQ(run(3725, {[] { keys({0x39, 0x30, VK_RETURN}); }}), 90);
}

TEST_F(JumpToTest, BackEditsTheTimeShownAndOkAloneKeepsIt) {
  // Back removes just the last digit: 01:15 becomes 01:1, and the 7 makes it 01:17, which is 77
  // seconds.
  EXPECT_EQ(run(75, {[] { keys({VK_BACK, 0x37, VK_F1}); }}), 77);
  EXPECT_EQ(run(3725, {[] { press(VK_F1); }}), 3725);
}

TEST_F(JumpToTest, CancelGivesMinusOne) {
  EXPECT_EQ(run(42, {[] { type(u"75"), press(VK_F2); }}), -1);
  EXPECT_EQ(run(42, {[] { press(VK_ESCAPE); }}), -1);
  // The answer is queued before the call, which runs without steps or a timer.
  host::queueScriptedAnswer(IDCANCEL);
  EXPECT_EQ(JumpTo(owner_, 42), -1);
}

TEST_F(JumpToTest, ATimeItCannotReadIsExplainedAndTheDialogStays) {
  MessageBoxRecorder boxes;
  bool stayed = false;
  EXPECT_EQ(run(42, {[] { type(u"1:75"), press(VK_F1); },
                     [&] {
                       stayed = dialog() != nullptr;
                       // The refused text is still there to edit: two Backs turn 1:75 into "1:",
                       // and 15 completes 1:15.
                       keys({VK_BACK, VK_BACK});
                       type(u"15");
                       press(VK_F1);
                     }}),
            75);
  EXPECT_TRUE(stayed);
  // Exactly one box also shows that the corrected time raised no second complaint.
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, u"Jump To");
}

}  // namespace
}  // namespace lvx_test_shell
