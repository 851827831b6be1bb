// The list view: taps select the item under the stylus and tell the parent
// with NM_CLICK and the item index; selection and focus state; scrolling to
// keep an item visible; deleting and inserting; what the rows look like.
#include <cstddef>
#include <functional>

#include "tests/platform_controls/controls_fixture.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

constexpr int kListTop = 20;
constexpr int kListHeight = 100;
constexpr uintptr_t kListId = 7;

// Callers read the item index as the 32-bit value right after the header.
static_assert(offsetof(NMITEMACTIVATE, iItem) == sizeof(NMHDR));

class ListViewTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    parent = makeOwner();
    list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_NOCOLUMNHEADER |
                              LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                          0, kListTop, 176, kListHeight, parent, kListId, nullptr);
    ASSERT_NE(list, nullptr);
    LVCOLUMN column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 176 - 19, const_cast<char16_t*>(u"File"),
                    0, 0};
    ASSERT_EQ(SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  }

  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      LVITEM item{};
      item.iItem = i;
      ASSERT_EQ(ListView_InsertItem(list, &item), i);
      WString text = u"item " + wformatString(u"%d", i);
      ASSERT_TRUE(ListView_SetItemText(list, i, 0, text.c_str()));
    }
  }

  int rowHeight() {
    RECT r{};
    EXPECT_TRUE(ListView_GetItemRect(list, 0, &r));
    return r.bottom - r.top;
  }

  // Screen y of the middle of the n-th row shown (client edge of 2 pixels).
  int rowY(int shownRow) { return kListTop + 2 + shownRow * rowHeight() + rowHeight() / 2; }

  std::vector<int32_t> selected() {
    std::vector<int32_t> out;
    for (int32_t i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }

  HWND parent = nullptr;
  HWND list = nullptr;
};

TEST_F(ListViewTest, TapSelectsTheItemAndSendsItsIndexWithNmClick) {
  fill(5);
  settle();
  struct Case {
    int shownRow;  // -1: below the last item
    int32_t expected;
  };
  const Case cases[] = {{0, 0}, {2, 2}, {4, 4}, {1, 1}};
  for (const Case& c : cases) {
    owner().notes.clear();
    tap(40, rowY(c.shownRow));
    settle();
    std::vector<Note> clicks;
    for (const Note& n : owner().notes)
      if (n.code == NM_CLICK) clicks.push_back(n);
    ASSERT_EQ(clicks.size(), 1u) << "row " << c.shownRow;
    EXPECT_EQ(clicks[0].item, c.expected);
    EXPECT_EQ(clicks[0].from, list);
    EXPECT_EQ(clicks[0].id, kListId);
    EXPECT_EQ(selected(), std::vector<int32_t>{c.expected});
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), c.expected);
  }
  EXPECT_EQ(GetFocus(), list);
}

TEST_F(ListViewTest, TapBesideTheItemsSendsMinusOneAndClearsTheSelection) {
  fill(3);
  ListView_SetItemState(list, 1, 3, 0xFFFF);
  settle();
  tap(40, rowY(5));
  settle();
  ASSERT_FALSE(owner().notes.empty());
  EXPECT_EQ(owner().notes.back().code, NM_CLICK);
  EXPECT_EQ(owner().notes.back().item, -1);
  EXPECT_TRUE(selected().empty());
}

TEST_F(ListViewTest, ItemsChangedDuringATapReportThePressedItemWhereItNowIs) {
  // A worker may refill a list between press and release (the media
  // information list is refilled by the audio thread): NM_CLICK names the
  // item that was pressed at its new index, or -1 when it is gone.
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t expected;
  };
  const Case cases[] = {
      {"nothing", [] {}, 2},
      {"insert before", [&] {
         LVITEM item{};
         item.iItem = 0;
         ListView_InsertItem(list, &item);
       }, 3},
      {"insert after", [&] {
         LVITEM item{};
         item.iItem = 4;
         ListView_InsertItem(list, &item);
       }, 2},
      {"delete before", [&] { SendMessage(list, LVM_DELETEITEM, 0, 0); }, 1},
      {"delete it", [&] { SendMessage(list, LVM_DELETEITEM, 2, 0); }, -1},
      {"delete after", [&] { SendMessage(list, LVM_DELETEITEM, 3, 0); }, 2},
      {"delete all", [&] { SendMessage(list, LVM_DELETEALLITEMS, 0, 0); }, -1},
  };
  for (const Case& c : cases) {
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    fill(5);
    settle();
    owner().notes.clear();
    const int y = rowY(2);
    host::stylus(host::Stylus::Down, 40, y);
    settle();
    c.change();
    host::stylus(host::Stylus::Up, 40, y);
    settle();
    std::vector<int32_t> clicks;
    for (const Note& n : owner().notes)
      if (n.code == NM_CLICK) clicks.push_back(n.item);
    EXPECT_EQ(clicks, std::vector<int32_t>{c.expected}) << c.what;
  }
}

TEST_F(ListViewTest, TapAfterScrollingGivesTheIndexOfTheItemShown) {
  fill(30);
  settle();
  ListView_EnsureVisible(list, 29, false);
  int32_t top = ListView_GetTopIndex(list);
  ASSERT_GT(top, 0);
  tap(40, rowY(0));
  settle();
  ASSERT_FALSE(owner().notes.empty());
  EXPECT_EQ(owner().notes.back().item, top);
}

TEST_F(ListViewTest, SetItemStateThreeSelectsAndFocusesOneItemOnly) {
  fill(6);
  ListView_SetItemState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, 0xFFFF);
  ListView_SetItemState(list, 4, 3, 0xFFFF);
  EXPECT_EQ(selected(), std::vector<int32_t>{4});
  EXPECT_EQ(ListView_GetItemState(list, 4, 0xFFFF), 3u);
  EXPECT_EQ(ListView_GetItemState(list, 2, 0xFFFF), 0u);
  // Clearing by mask leaves the other bit.
  ListView_SetItemState(list, 4, 0, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetItemState(list, 4, 0xFFFF), static_cast<uint32_t>(LVIS_FOCUSED));
  // Out of range is refused and changes nothing.
  EXPECT_FALSE(ListView_SetItemState(list, 6, 3, 0xFFFF));
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 4);
}

TEST_F(ListViewTest, EnsureVisibleScrollsOnlyAsFarAsNeeded) {
  fill(30);
  int32_t per = ListView_GetCountPerPage(list);
  ASSERT_EQ(per, (kListHeight - 4) / rowHeight());
  struct Case {
    int32_t index;
    int32_t top;
  };
  // From the top: an item below the page becomes its last row; one above
  // becomes the first; one already shown does not move the list.
  const Case cases[] = {{per - 1, 0}, {per, 1}, {20, 20 - per + 1}, {18, 20 - per + 1},
                        {3, 3},       {29, 30 - per}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ListView_EnsureVisible(list, c.index, false));
    EXPECT_EQ(ListView_GetTopIndex(list), c.top) << "index " << c.index;
  }
  EXPECT_FALSE(ListView_EnsureVisible(list, 30, false));
}

TEST_F(ListViewTest, TheSelectedRowIsDrawnWhereEnsureVisiblePutIt) {
  fill(30);
  ListView_SetItemState(list, 20, 3, 0xFFFF);
  ListView_EnsureVisible(list, 20, false);
  settle();
  int32_t per = ListView_GetCountPerPage(list);
  COLORREF highlight = onScreen(ui::kHighlightColor);
  // Item 20 is the last whole row; the row above it is not highlighted.
  EXPECT_EQ(screenPixel(150, rowY(per - 1)), highlight);
  EXPECT_NE(screenPixel(150, rowY(per - 2)), highlight);
}

TEST_F(ListViewTest, ColoursFullRowSelectionAndScrollBar) {
  SendMessage(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 0));
  SendMessage(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 0));
  SendMessage(list, LVM_SETTEXTCOLOR, 0, RGB(255, 0, 0));
  fill(3);
  ListView_SetItemState(list, 1, 3, 0xFFFF);
  settle();
  COLORREF yellow = onScreen(RGB(255, 255, 0));
  COLORREF highlight = onScreen(ui::kHighlightColor);
  int h = rowHeight();
  RECT row0{2, kListTop + 2, 150, kListTop + 2 + h};
  // Unselected row: the background with red text on it.
  EXPECT_EQ(screenPixel(150, rowY(0)), yellow);
  EXPECT_GT(countColor(row0, onScreen(RGB(255, 0, 0))), 0);
  // Selected row: highlighted across the whole row, with white text.
  EXPECT_EQ(screenPixel(150, rowY(1)), highlight);
  EXPECT_GT(countColor(RECT{2, kListTop + 2 + h, 150, kListTop + 2 + 2 * h}, onScreen(RGB(255, 255, 255))), 0);
  // Three items fit: no scroll bar, the right edge is background.
  EXPECT_EQ(screenPixel(176 - 4, rowY(0)), yellow);
  // The client edge is drawn around the list.
  EXPECT_NE(screenPixel(0, kListTop + 50), yellow);

  // Without full-row selection only the text is highlighted.
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0);
  settle();
  EXPECT_EQ(screenPixel(150, rowY(1)), yellow);
  EXPECT_EQ(screenPixel(3, rowY(1)), highlight);

  // More items than fit: the scroll bar appears at the right.
  fill(20);
  settle();
  EXPECT_NE(screenPixel(176 - 4, rowY(0)), yellow);
}

TEST_F(ListViewTest, DeleteAllEmptiesAndInsertKeepsTheSelectedItem) {
  fill(30);
  ListView_EnsureVisible(list, 25, false);
  ASSERT_GT(ListView_GetTopIndex(list), 0);
  ASSERT_TRUE(ListView_DeleteAllItems(list));
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), -1);

  fill(3);
  ListView_SetItemState(list, 1, 3, 0xFFFF);
  LVITEM front{};
  front.mask = LVIF_TEXT;
  front.iItem = 0;
  front.pszText = const_cast<char16_t*>(u"new");
  EXPECT_EQ(ListView_InsertItem(list, &front), 0);
  // A negative or too large index appends.
  LVITEM back{};
  back.mask = LVIF_TEXT;
  back.iItem = -1;
  back.pszText = const_cast<char16_t*>(u"last");
  EXPECT_EQ(ListView_InsertItem(list, &back), 4);
  EXPECT_EQ(ListView_GetItemText(list, 0), u"new");
  EXPECT_EQ(ListView_GetItemText(list, 4), u"last");
  EXPECT_EQ(selected(), std::vector<int32_t>{2});
  EXPECT_EQ(ListView_GetItemText(list, 2), u"item 1");
  EXPECT_EQ(ListView_GetItemText(list, 9), u"");
}

TEST_F(ListViewTest, AFontSetWithRedrawChangesTheRowsAndThePage) {
  fill(30);
  int small = rowHeight();
  int32_t perSmall = ListView_GetCountPerPage(list);
  LOGFONT lf{};
  lf.lfHeight = -22;
  lf.lfWeight = FW_BOLD;
  wcopy(lf.lfFaceName, u"Tahoma");
  HFONT big = CreateFontIndirect(&lf);
  SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(big), 1);
  EXPECT_GT(rowHeight(), small + 5);
  EXPECT_LT(ListView_GetCountPerPage(list), perSmall);
  EXPECT_EQ(ListView_GetCountPerPage(list), (kListHeight - 4) / rowHeight());
  // Taps follow the new rows.
  settle();
  tap(40, rowY(2));
  settle();
  ASSERT_FALSE(owner().notes.empty());
  EXPECT_EQ(owner().notes.back().item, 2);
  DestroyWindow(list);
  DeleteObject(big);
}

// The player's way with its lists: a subclass takes the keys and the focus
// messages and passes everything else on; at the end the old procedure is
// put back before the list is destroyed.
WNDPROC savedListProc = nullptr;
int subclassKeys = 0;
LRESULT listSubclass(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN) {
    ++subclassKeys;
    return 0;
  }
  if (msg == WM_KEYUP || msg == WM_SETFOCUS || msg == WM_KILLFOCUS) return 0;
  return CallWindowProc(savedListProc, w, msg, wp, lp);
}

TEST_F(ListViewTest, ASubclassedListStillWorksThroughItsSavedProcedure) {
  subclassKeys = 0;
  savedListProc = reinterpret_cast<WNDPROC>(
      SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<intptr_t>(listSubclass)));
  ASSERT_NE(savedListProc, nullptr);
  fill(4);
  ListView_SetItemState(list, 2, 3, 0xFFFF);
  settle();
  EXPECT_EQ(screenPixel(150, rowY(2)), onScreen(ui::kHighlightColor));
  tap(40, rowY(1));
  settle();  // the tap gives the list the focus; keys go to it from then on
  press(VK_DOWN);
  settle();
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(subclassKeys, 1);
  EXPECT_EQ(selected(), std::vector<int32_t>{1}) << "the key reached the list";
  ASSERT_FALSE(owner().notes.empty());
  EXPECT_EQ(owner().notes.back().item, 1);
  SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<intptr_t>(savedListProc));
  EXPECT_TRUE(DestroyWindow(list));
  EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(ListViewTest, TextWiderThanTheColumnEndsInAnEllipsisInsideIt) {
  SendMessage(list, LVM_SETCOLUMNWIDTH, 0, 100);
  fill(1);
  ListView_SetItemText(list, 0, 0, u"A very long file name that does not fit.avi");
  settle();
  int h = rowHeight();
  TEXTMETRIC tm{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ui::controlFont());
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int rowTop = kListTop + 2, textTop = rowTop + 1, baseline = textTop + tm.tmAscent;
  COLORREF white = onScreen(RGB(255, 255, 255));
  auto inked = [&](int left, int top, int right, int bottom) {
    return static_cast<int>((right - left) * (bottom - top)) - countColor(RECT{left, top, right, bottom}, white);
  };
  // Nothing is drawn right of the column (client x 100, screen x 102).
  EXPECT_EQ(inked(102, rowTop, 176 - 4, rowTop + h), 0);
  // The end of the column holds the dots: ink on the baseline, none above
  // it where letters would reach.
  EXPECT_GT(inked(88, baseline - 2, 100, baseline + 1), 0);
  EXPECT_EQ(inked(88, textTop, 100, baseline - 3), 0);
}

TEST_F(ListViewTest, LongTextIsCutToTheCallersBuffer) {
  fill(1);
  WString longText(300, u'x');
  ListView_SetItemText(list, 0, 0, longText.c_str());
  char16_t small[8];
  LVITEM item{};
  item.pszText = small;
  item.cchTextMax = 8;
  EXPECT_EQ(SendMessage(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), 7);
  EXPECT_EQ(WString(small), u"xxxxxxx");
}

TEST_F(ListViewTest, ABufferWithNoRoomIsNeitherWrittenNorRead) {
  // The answer is the length copied; a buffer without room gets nothing and
  // is not scanned for a terminator it was never given.
  fill(1);
  ListView_SetItemText(list, 0, 0, u"text");
  const struct {
    int32_t capacity;
    LRESULT length;
    const char16_t* after;
  } cases[] = {{0, 0, u"####"}, {-1, 0, u"####"}, {1, 0, u""}, {3, 2, u"te"}, {4, 3, u"tex"}};
  for (const auto& c : cases) {
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    LVITEM item{};
    item.pszText = buffer;
    item.cchTextMax = c.capacity;
    EXPECT_EQ(SendMessage(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), c.length)
        << "capacity " << c.capacity;
    EXPECT_EQ(wview(buffer), WView(c.after)) << "capacity " << c.capacity;
  }
}

TEST_F(ListViewTest, KeysMoveTheSelectionAndScroll) {
  fill(30);
  SetFocus(list);
  int32_t per = ListView_GetCountPerPage(list);
  for (int i = 0; i < per + 2; ++i) SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
  // The first Down selects item 0, each further one the next.
  EXPECT_EQ(selected(), std::vector<int32_t>{per + 1});
  EXPECT_EQ(ListView_GetTopIndex(list), 2);
  SendMessage(list, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(selected(), std::vector<int32_t>{per});
  owner().notes.clear();
  SendMessage(list, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_FALSE(owner().notes.empty());
  EXPECT_EQ(owner().notes.back().code, NM_RETURN);
  EXPECT_EQ(owner().notes.back().item, per);
}

TEST_F(ListViewTest, ScrollBarTapsPageThroughTheList) {
  fill(30);
  settle();
  int32_t per = ListView_GetCountPerPage(list);
  // Just above the down arrow, below the thumb: one page down.
  tap(176 - 6, kListTop + kListHeight - 2 - kScrollBarWidth - 2);
  settle();
  EXPECT_EQ(ListView_GetTopIndex(list), per);
  // The up arrow: one row up.
  tap(176 - 6, kListTop + 4);
  settle();
  EXPECT_EQ(ListView_GetTopIndex(list), per - 1);
  // Scroll bar taps are no item taps.
  for (const Note& n : owner().notes) EXPECT_NE(n.code, NM_CLICK);
}

}  // namespace
}  // namespace lvx_test_controls
