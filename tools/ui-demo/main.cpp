// ui-demo: shows the window, drawing and control services working together.
//
//   ui-demo [host options] [box=MS] [quit=MS]
//
// The main window holds a list view (digits 1-5 select a row, a tap selects
// and reports it), the soft-key menu bar (F1 "Settings", F2 "File"), a
// rectangle that a timer moves across a stripe, and text in two fonts.
// "File > About..." shows a message box; box=MS shows it MS clock
// milliseconds after the start, quit=MS closes the program after MS (first
// dismissing a box that is still up).
//
//   ui-demo --headless --script=demo.txt           (see tools/ui-demo/demo.txt)
//   ui-demo --scale=3                              (a desktop window)
#include <cstdlib>
#include <string>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/window.h"

using namespace plat;

namespace {

constexpr uint32_t kMenu = 200, kBar = 300, kSettingsText = 201, kFileText = 202;
constexpr uint32_t kCmdOption = 100, kCmdGrayed = 102, kCmdAbout = 103, kCmdExit = 104;
constexpr uintptr_t kMoveTimer = 1, kBoxTimer = 2, kQuitTimer = 3;
constexpr int kListId = 10;
constexpr int kStripeTop = 56, kStripeHeight = 16, kBoxSize = 12;

// State shared by the window procedure, the painting code and demoMain. boxAfter and quitAfter
// must be set before the main window is created, because createChildren reads them while handling
// WM_CREATE. The two fonts belong to this struct until demoMain deletes them.
struct Demo {
  HWND list = nullptr;
  HWND bar = nullptr;
  HFONT title = nullptr;
  HFONT body = nullptr;
  int step = 0;
  bool option = false;
  bool quitting = false;
  WString picked = u"(none)";
  DWORD boxAfter = 0, quitAfter = 0;
} demo;

// Has to run before the window is created, since createChildren builds the menu bar from kBar. The
// last number of each bar button, 0 or 1, matches the position of its popup in kMenu, so
// reordering the popups means changing these too.
void registerResources() {
  registerMenuResource(kMenu, {{MF_POPUP, 0, u"Settings",
                                {{MF_STRING, kCmdOption, u"Option", {}},
                                 {MF_STRING | MF_GRAYED, kCmdGrayed, u"Not now", {}}}},
                               {MF_POPUP, 0, u"File",
                                {{MF_STRING, kCmdAbout, u"About...", {}}, {MF_STRING, kCmdExit, u"Exit", {}}}}});
  registerStringResource(kSettingsText, u"Settings");
  registerStringResource(kFileText, u"File");
  registerSoftKeyBarResource(
      kBar, {kMenu,
             {{I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, kSettingsText, 0},
              {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, kFileText, 1}}});
}

HFONT makeFont(const char16_t* face, int32_t pixels, int32_t weight, bool italic) {
  LOGFONT lf{};
  // A negative height asks for the height of the characters themselves; a positive one would mean
  // the line cell, including its internal leading.
  lf.lfHeight = -pixels;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  wcopy(lf.lfFaceName, face);
  return CreateFontIndirect(&lf);
}

void showAbout(HWND w) {
  MessageBox(w, u"Windows, drawing and controls on a 176 x 220 screen.", u"About", MB_OK | MB_ICONINFORMATION);
}

// Redraws everything from the state in demo, so other code changes a field and invalidates instead
// of drawing. Each brush is deleted right after its fill, which is allowed because FillRect
// doesn't leave it selected in the device context.
void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  HBRUSH back = CreateSolidBrush(RGB(16, 32, 64));
  FillRect(dc, &client, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, demo.title);
  SetTextColor(dc, RGB(255, 220, 80));
  RECT top{0, 4, 176, 26};
  DrawText(dc, u"Lumivexor UI", -1, &top, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, demo.body);
  SetTextColor(dc, RGB(200, 230, 255));
  RECT line{4, 30, 172, 44};
  WString picked = u"Picked: " + demo.picked;
  DrawText(dc, picked.c_str(), -1, &line, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT line2{4, 42, 172, 56};
  WString option = demo.option ? u"Option: on" : u"Option: off";
  DrawText(dc, option.c_str(), -1, &line2, DT_RIGHT | DT_SINGLELINE);
  // The stripe with the moving rectangle.
  HBRUSH stripe = CreateSolidBrush(RGB(40, 40, 40));
  RECT s{0, kStripeTop, 176, kStripeTop + kStripeHeight};
  FillRect(dc, &s, stripe);
  DeleteObject(stripe);
  int span = 176 - kBoxSize;
  // Folds the growing step count into a back-and-forth movement. span is 164, so the cycle is 328
  // steps long: step 100 gives x = 100, while step 170 is past the right end and gives 328 - 170 =
  // 158.
  int x = demo.step % (2 * span);
  if (x > span) x = 2 * span - x;
  HBRUSH box = CreateSolidBrush(RGB(230, 60, 60));
  RECT r{x, kStripeTop + 2, x + kBoxSize, kStripeTop + 2 + kBoxSize};
  FillRect(dc, &r, box);
  DeleteObject(box);
  // Puts the original font back before EndPaint, so that neither of the demo's fonts stays
  // selected in a context that is being released.
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

// Runs inside CreateWindowEx, through WM_CREATE, so demo.list is already set when demoMain goes on
// to subclass it. The fonts come first because the list is given demo.body.
void createChildren(HWND w) {
  demo.title = makeFont(u"Tahoma", 16, FW_BOLD, false);
  demo.body = makeFont(u"DejaVu Serif", 11, FW_NORMAL, true);
  demo.list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT |
                                 LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
                             0, 76, 176, 124, w, kListId, nullptr);
  // Leaves room for the vertical scroll bar and 4 more pixels, so the single column fits in the
  // 176-pixel list without sideways scrolling.
  LVCOLUMN column{LVCF_WIDTH, LVCFMT_LEFT, 176 - 4 - kScrollBarWidth, nullptr, 0, 0};
  SendMessage(demo.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SendMessage(demo.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  SendMessage(demo.list, WM_SETFONT, reinterpret_cast<WPARAM>(demo.body), 0);
  const char16_t* names[] = {u"1. Opening titles", u"2. The harbour", u"3. Night train", u"4. Rain on glass",
                             u"5. Closing credits", u"6. Extras",         u"7. Trailer",     u"8. Outtakes",
                             u"9. Commentary"};
  for (int i = 0; i < 9; ++i) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    // The cast is needed because the same structure also serves for reading text back, which makes
    // pszText non-const. Inserting an item doesn't write through it.
    item.pszText = const_cast<char16_t*>(names[i]);
    ListView_InsertItem(demo.list, &item);
  }
  // This selects the first row without calling pick, so the text line still says "(none)" until a
  // row is chosen by a digit, a tap or Enter.
  ListView_SetItemState(demo.list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SHMENUBARINFO info{};
  info.cbSize = sizeof info;
  info.hwndParent = w;
  info.nToolBarId = kBar;
  if (SHCreateMenuBar(&info)) demo.bar = info.hwndMB;
  SetTimer(w, kMoveTimer, 40, nullptr);
  // Zero means that the option wasn't given, and then no timer is started.
  if (demo.boxAfter) SetTimer(w, kBoxTimer, demo.boxAfter, nullptr);
  if (demo.quitAfter) SetTimer(w, kQuitTimer, demo.quitAfter, nullptr);
  SetFocus(demo.list);
}

// A negative index means that no row was hit, for example by a tap below the last one. The earlier
// choice then stays.
void pick(int index) {
  if (index < 0) return;
  demo.picked = ListView_GetItemText(demo.list, index);
}

LRESULT demoProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      createChildren(w);
      return 0;
    case WM_PAINT:
      paint(w);
      return 0;
    case WM_TIMER:
      if (wp == kMoveTimer) {
        // Two pixels every 40 ms is about 50 pixels a second. Just the stripe is invalidated, so
        // the text and the list needn't be redrawn on each tick.
        demo.step += 2;
        RECT s{0, kStripeTop, 176, kStripeTop + kStripeHeight};
        InvalidateRect(w, &s, false);
      } else if (wp == kBoxTimer) {
        // The timer must be stopped before the box opens: a message box runs its own message loop,
        // in which a repeating timer would fire again and open another box on top.
        KillTimer(w, kBoxTimer);
        showAbout(w);
      } else if (wp == kQuitTimer) {
        // A box still up is dismissed first, with a simulated Enter; the
        // window closes on the next tick.
        if (!demo.quitting && GetFocus() != demo.list) {
          // Limits the simulated Enter to one. On the next tick this flag leads to the closing
          // branch wherever the focus is, and since the timer repeats, that tick comes another
          // quitAfter milliseconds later.
          demo.quitting = true;
          keybd_event(static_cast<uint8_t>(VK_RETURN), 0, 0, 0);
          keybd_event(static_cast<uint8_t>(VK_RETURN), 0, KEYEVENTF_KEYUP, 0);
        } else {
          KillTimer(w, kQuitTimer);
          // WM_CLOSE isn't handled in this procedure, so DefWindowProc destroys the window, and
          // WM_DESTROY then ends the message loop.
          PostMessage(w, WM_CLOSE, 0, 0);
        }
      }
      return 0;
    case WM_INITMENUPOPUP:
      // The check mark is set from demo.option whenever a popup is about to open, so the command
      // handler just flips the flag and has no menu to update.
      CheckMenuItem(reinterpret_cast<HMENU>(wp), kCmdOption, MF_BYCOMMAND | (demo.option ? MF_CHECKED : MF_UNCHECKED));
      return 0;
    case WM_COMMAND:
      // The low 16 bits hold the command's id. The high bits can carry a notification code and
      // have to be masked off.
      switch (wp & 0xFFFF) {
        case kCmdOption:
          demo.option = !demo.option;
          InvalidateRect(w, nullptr, false);
          break;
        case kCmdAbout:
          showAbout(w);
          break;
        case kCmdExit:
          PostMessage(w, WM_CLOSE, 0, 0);
          break;
      }
      return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr && hdr->idFrom == static_cast<uintptr_t>(kListId) && (hdr->code == NM_CLICK || hdr->code == NM_RETURN)) {
        pick(reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem);
        InvalidateRect(w, nullptr, false);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // The digits 1 to 9 match the nine rows inserted in createChildren: '5' gives index 4. More
      // digits than rows would pass an index that has no item.
      if (wp >= '1' && wp <= '9') {
        int index = static_cast<int>(wp - '1');
        // Index -1 addresses all rows, which clears the old selection and focus before the new row
        // gets them.
        ListView_SetItemState(demo.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(demo.list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(demo.list, index, false);
        pick(index);
        InvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_DESTROY:
      KillTimer(w, kMoveTimer);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(w, msg, wp, lp);
  }
}

// Digits typed while the list has the focus go to the main window too.
WNDPROC listProc = nullptr;
LRESULT listSubclass(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  // The digit goes to the parent instead of the list's own procedure, so the WM_KEYDOWN handler of
  // demoProc alone decides which row it selects. Other messages pass through unchanged.
  if (msg == WM_KEYDOWN && wp >= '1' && wp <= '9') return SendMessage(GetParent(w), msg, wp, lp);
  return CallWindowProc(listProc, w, msg, wp, lp);
}

// Reads the number after "key=", which must stand at the start of the line or follow a space. With
// "box=500 quit=2000" and key "quit", at is 8, the digits start at 8 + 4 + 1 = 13, and the result
// is 2000. A missing key or a value without digits gives 0, which callers treat as "off".
DWORD numberAfter(const std::string& line, const std::string& key) {
  size_t at = line.find(key + "=");
  if (at == std::string::npos || (at > 0 && line[at - 1] != ' ')) return 0;
  return static_cast<DWORD>(std::strtoul(line.c_str() + at + key.size() + 1, nullptr, 10));
}

int demoMain(const char16_t* commandLine) {
  std::string line = toUtf8(commandLine);
  demo.boxAfter = numberAfter(line, "box");
  demo.quitAfter = numberAfter(line, "quit");
  registerResources();
  WNDCLASS c{0, demoProc, u"UiDemo"};
  if (!RegisterClass(&c)) return 1;
  HWND w = CreateWindowEx(0, u"UiDemo", u"UI demo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, nullptr, 0, nullptr);
  if (!w) return 1;
  // Replaces the list's window procedure and keeps the old one, which listSubclass needs for
  // everything it doesn't handle itself.
  listProc = reinterpret_cast<WNDPROC>(SetWindowLong(demo.list, GWL_WNDPROC, reinterpret_cast<intptr_t>(listSubclass)));
  UpdateWindow(w);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The loop has ended, so the window and its list, which was using demo.body, are gone before the
  // fonts are deleted.
  DeleteObject(demo.title);
  DeleteObject(demo.body);
  return static_cast<int>(m.wParam);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(argc, argv, demoMain); }
