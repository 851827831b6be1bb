// Dialogs and their controls: typing into a number field, moving the focus
// with the keypad, check boxes, OK and Cancel from keys, soft keys, taps and
// a scripted answer; reading numbers back with their edge cases.
#include "tests/platform_controls/controls_fixture.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

constexpr int32_t kSeconds = 10;
constexpr int32_t kLoop = 11;
constexpr int32_t kName = 12;
constexpr int32_t kLabel = 13;

const DialogItem kItems[] = {
    {WC_STATIC, u"Seconds:", SS_LEFT, 4, 4, 60, 16, kLabel},
    {WC_EDIT, u"", ES_NUMBER, 70, 4, 90, 18, kSeconds},
    {WC_BUTTON, u"Loop", BS_AUTOCHECKBOX, 4, 30, 120, 16, kLoop},
    {WC_EDIT, u"", 0, 4, 52, 150, 18, kName},
};
const DialogTemplate kTemplate{u"Jump To", CW_USEDEFAULT, 0, 0, 0, kItems, 4};

// What the dialog procedure saw.
struct Seen {
  int initCalls = 0;
  LPARAM param = 0;
  bool gotNumber = false;
  int32_t number = -1;
  uint32_t loop = 99;
  WString name;
  std::function<void(HWND)> onInit;
};
Seen seen;

intptr_t jumpProc(HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    ++seen.initCalls;
    seen.param = lParam;
    SetDlgItemInt(dialog, kSeconds, 42, false);
    if (seen.onInit) seen.onInit(dialog);
    return 1;
  }
  if (msg == WM_COMMAND && (wParam & 0xFFFF) == static_cast<WPARAM>(IDOK)) {
    seen.number = GetDlgItemInt(dialog, kSeconds, &seen.gotNumber, false);
    seen.loop = IsDlgButtonChecked(dialog, kLoop);
    seen.name = GetDlgItemText(dialog, kName);
    EndDialog(dialog, IDOK);
    return 1;
  }
  return 0;
}

class DialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    seen = Seen{};
    o = makeOwner();
    settle();
  }
  intptr_t run() { return DialogBoxIndirectParam(nullptr, &kTemplate, o, jumpProc, 77); }
  HWND o = nullptr;
};

TEST_F(DialogTest, AScriptedOkAcceptsWhatTheDialogWasOpenedWith) {
  host::queueScriptedAnswer(IDOK);
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(seen.initCalls, 1);
  EXPECT_EQ(seen.param, 77);
  EXPECT_TRUE(seen.gotNumber);
  EXPECT_EQ(seen.number, 42);
  EXPECT_EQ(seen.loop, BST_UNCHECKED);
  EXPECT_EQ(FindWindow(u"Dialog", nullptr), nullptr);
  EXPECT_EQ(GetFocus(), o);
}

TEST_F(DialogTest, TypingMovingTheFocusAndCheckingThenOk) {
  seen.onInit = [](HWND) {
    // The first field has the focus. Digits from the keypad, a letter the
    // number field refuses, a correction; Down to the check box, Action
    // checks it; Down to the name, typed text; the left soft key says OK.
    press(VK_BACK);
    press(VK_BACK);
    press(0x31);
    press(0x32);
    host::character(u'x');
    press(0x39);
    press(VK_BACK);
    press(0x35);
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_DOWN);
    for (char16_t c : WString(u"ab c")) host::character(c);
    press(VK_F1);
  };
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(seen.number, 125);
  EXPECT_EQ(seen.loop, BST_CHECKED);
  EXPECT_EQ(seen.name, u"ab c");
  EXPECT_TRUE(owner().keys.empty());
}

TEST_F(DialogTest, EveryWayOfCancellingGivesIdCancel) {
  struct Case {
    const char* name;
    std::function<void()> cancel;
  };
  const Case cases[] = {
      {"escape", [] { press(VK_ESCAPE); }},
      {"right soft key", [] { press(VK_F2); }},
      // Back in a field deletes; on the check box it cancels.
      {"back off a field", [] { press(VK_DOWN), press(VK_BACK); }},
      {"tap on Cancel", [] { tap(170, 212); }},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    seen.onInit = [&](HWND) { c.cancel(); };
    EXPECT_EQ(run(), IDCANCEL) << c.name;
    EXPECT_EQ(seen.number, -1) << c.name << ": OK was not pressed";
  }
}

TEST_F(DialogTest, TheDialogIsDrawnWithItsCaptionAndSoftKeys) {
  COLORREF caption = 0, strip = 0, field = 0;
  // Look at the screen from the owner's timer while the dialog is up.
  owner().onTimer = [&] {
    caption = screenPixel(170, 4);
    strip = screenPixel(88, 219);
    RECT r = rectOf(GetDlgItem(FindWindow(u"Dialog", nullptr), kName));
    field = screenPixel(r.right - 4, (r.top + r.bottom) / 2);
    press(VK_ESCAPE);
  };
  SetTimer(o, 1, 20, nullptr);
  EXPECT_EQ(run(), IDCANCEL);
  KillTimer(o, 1);
  EXPECT_EQ(caption, onScreen(ui::kCaptionColor));
  EXPECT_EQ(strip, onScreen(ui::kBarColor));
  EXPECT_EQ(field, onScreen(ui::kWindowColor));
}

TEST_F(DialogTest, NumbersReadBackWithTheirEdgeCases) {
  struct Case {
    const char16_t* text;
    bool isSigned;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {u"0", false, true, 0},
      {u"125", false, true, 125},
      {u"-5", true, true, -5},
      {u"-5", false, false, 0},
      {u"12a", false, false, 0},
      {u"", false, false, 0},
      {u"2147483647", true, true, 2147483647},
      {u"2147483648", true, false, 0},
      {u"-2147483648", true, true, INT32_MIN},
      {u"4294967295", false, true, -1},
      {u"4294967296", false, false, 0},
      {u"99999999999999999999", false, false, 0},
  };
  seen.onInit = [&](HWND dialog) {
    for (const Case& c : cases) {
      SetDlgItemText(dialog, kName, c.text);
      bool ok = !c.ok;
      EXPECT_EQ(GetDlgItemInt(dialog, kName, &ok, c.isSigned), c.value) << toUtf8(c.text);
      EXPECT_EQ(ok, c.ok) << toUtf8(c.text);
    }
    press(VK_ESCAPE);
  };
  run();
}

TEST_F(DialogTest, AFieldKeepsToItsLimit) {
  seen.onInit = [](HWND dialog) {
    SendMessage(GetDlgItem(dialog, kName), EM_LIMITTEXT, 3, 0);
    press(VK_DOWN);
    press(VK_DOWN);
    for (char16_t c : WString(u"abcdef")) host::character(c);
    press(VK_RETURN);
  };
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(seen.name, u"abc");
}

// A chooser like the file-name dialog's: a list of names; Enter on a row or a
// tap chooses it.
constexpr int32_t kFiles = 20;
const DialogItem kChooserItems[] = {
    {WC_LISTVIEW, u"", WS_VSCROLL | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 2, 2, 172,
     120, kFiles},
    {WC_BUTTON, u"Loop", BS_AUTOCHECKBOX, 4, 126, 120, 16, kLoop},
};
const DialogTemplate kChooser{u"Open", CW_USEDEFAULT, 0, 0, 0, kChooserItems, 2};

intptr_t chooserProc(HWND dialog, uint32_t msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    HWND list = GetDlgItem(dialog, kFiles);
    LVCOLUMN column{LVCF_WIDTH, LVCFMT_LEFT, 150, nullptr, 0, 0};
    SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const char16_t* names[] = {u"a.avi", u"b.avi", u"c.divx"};
    for (int i = 0; i < 3; ++i) {
      LVITEM item{LVIF_TEXT, i, 0, 0, 0, const_cast<char16_t*>(names[i]), 0, 0, 0};
      ListView_InsertItem(list, &item);
    }
    if (seen.onInit) seen.onInit(dialog);
    return 1;
  }
  if (msg == WM_NOTIFY) {
    auto* note = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    if (note->hdr.idFrom == static_cast<uintptr_t>(kFiles) &&
        (note->hdr.code == NM_RETURN || note->hdr.code == NM_CLICK) && note->iItem >= 0) {
      seen.name = ListView_GetItemText(note->hdr.hwndFrom, note->iItem);
      EndDialog(dialog, 100 + note->iItem);
    }
    return 1;
  }
  return 0;
}

TEST_F(DialogTest, AListInADialogTakesUpDownAndEnterUntilItsEnds) {
  struct Case {
    std::vector<uint32_t> keys;
    intptr_t result;
    WString name;
  };
  const Case cases[] = {
      // The list has the focus first; the first Down selects row 0.
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 101, u"b.avi"},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, 101, u"b.avi"},
      // Down at the last row moves the focus on to the check box; Enter
      // checks it, Up comes back to the list, Enter chooses its row.
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_RETURN}, 102, u"c.divx"},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    seen.onInit = [&](HWND) {
      for (uint32_t k : c.keys) press(k);
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kChooser, o, chooserProc, 0), c.result);
    EXPECT_EQ(seen.name, c.name);
  }
  // A tap on a row chooses it.
  seen = Seen{};
  seen.onInit = [](HWND dialog) {
    RECT r{};
    ListView_GetItemRect(GetDlgItem(dialog, kFiles), 2, &r);
    RECT list = rectOf(GetDlgItem(dialog, kFiles));
    tap(list.left + 2 + 20, list.top + 2 + (r.top + r.bottom) / 2);
  };
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kChooser, o, chooserProc, 0), 102);
  EXPECT_EQ(seen.name, u"c.divx");
}

TEST_F(DialogTest, TheInputPanelFollowsSipShowIm) {
  EXPECT_FALSE(inputPanelShown());
  SipShowIM(SIPF_ON);
  EXPECT_TRUE(inputPanelShown());
  SipShowIM(SIPF_OFF);
  EXPECT_FALSE(inputPanelShown());
}

}  // namespace
}  // namespace lvx_test_controls
