// The playlist and media-information lists inside the ViewPort.
#include <algorithm>

#include "platform/controls.h"
#include "skin/internal.h"
#include "skin/text.h"

namespace skin {

// Builds the two list views that share the ViewPort and adds lines to them. CreateLists discards
// the previous pair and makes both again from the current skin, so their contents are lost and
// must be added afresh. Handles, fonts and replaced window procedures are kept together in lists,
// where previousListProcedure looks them up by window.
Lists lists;

plat::WNDPROC previousListProcedure(plat::HWND list) {
  // The null test keeps a null handle from matching a list that was never created.
  if (list && list == lists.PlaylistList) return lists.playlistPrevious;
  if (list && list == lists.MediaInfoList) return lists.mediaInfoPrevious;
  return nullptr;
}

void resetTextForTest() {
  if (lists.PlaylistList) plat::DestroyWindow(lists.PlaylistList);
  if (lists.MediaInfoList) plat::DestroyWindow(lists.MediaInfoList);
  if (lists.playlistFont) plat::DeleteObject(lists.playlistFont);
  if (lists.mediaInfoFont) plat::DeleteObject(lists.mediaInfoFont);
  lists = Lists{};
  title = TitleState{};
}

namespace {

// The list's handle is stored before its procedure is replaced, so the list
// procedure can find the previous one for every message that follows.
void createList(plat::HWND parent, const SkinElement& look, plat::HWND& list, plat::WNDPROC& previous,
                plat::HFONT& font) {
  const SkinElement& v = theSkin.ViewPort;
  uint32_t style = plat::WS_CHILD | plat::WS_VSCROLL | plat::LVS_NOCOLUMNHEADER |
                   plat::LVS_SHOWSELALWAYS | plat::LVS_SINGLESEL | plat::LVS_REPORT;
  // The style lacks WS_VISIBLE, so a new list stays hidden until LayOutLists shows it.
  list = plat::CreateWindowEx(plat::WS_EX_CLIENTEDGE, plat::WC_LISTVIEW, u"", style, v.Left,
                                         v.Top, v.Width, v.Height, parent, 0, nullptr);
  if (!list) return;
  plat::HDC dc = plat::GetDC(list);
  font = CreateElementFont(look, dc);
  plat::ReleaseDC(list, dc);
  // The control does not take ownership of the font, so its handle is kept for deletion later.
  plat::SendMessage(list, plat::WM_SETFONT, reinterpret_cast<plat::WPARAM>(font), 1);
  plat::WNDPROC procedure = windowLink().listProcedure;
  // SetWindowLong returns the procedure it replaces. Without a listProcedure the control keeps its
  // own and previous stays null.
  previous = procedure ? reinterpret_cast<plat::WNDPROC>(plat::SetWindowLong(
                             list, plat::GWL_WNDPROC, reinterpret_cast<intptr_t>(procedure)))
                       : nullptr;
  // Without a colour from the skin the control's defaults remain. Both backgrounds are set, or the
  // text would stand on boxes of another colour.
  if (detail::backColourGiven(look)) {
    plat::SendMessage(list, plat::LVM_SETBKCOLOR, 0, detail::backColour(look));
    plat::SendMessage(list, plat::LVM_SETTEXTBKCOLOR, 0, detail::backColour(look));
  }
  if (detail::textColourGiven(look))
    plat::SendMessage(list, plat::LVM_SETTEXTCOLOR, 0, detail::textColour(look));
  plat::SendMessage(list, plat::LVM_SETEXTENDEDLISTVIEWSTYLE, plat::LVS_EX_FULLROWSELECT,
                    plat::LVS_EX_FULLROWSELECT);
  // A report-style list shows its items only when it has a column; the style hides this heading.
  char16_t heading[] = u"File";
  plat::LVCOLUMN column{};
  column.mask = plat::LVCF_FMT | plat::LVCF_WIDTH | plat::LVCF_TEXT;
  column.fmt = plat::LVCFMT_LEFT;
  // A view 100 wide gives a column of 81. The 64-bit subtraction and the lower bound prevent
  // overflow for extreme skin values.
  column.cx = static_cast<int32_t>(std::max<int64_t>(int64_t{v.Width} - 19, INT32_MIN));
  column.pszText = heading;
  plat::SendMessage(list, plat::LVM_INSERTCOLUMNW, 0, reinterpret_cast<plat::LPARAM>(&column));
}

// Inserts one line, cut to the list's line length without splitting a pair.
void insertLine(plat::HWND list, std::u16string_view text, int32_t index) {
  if (!list) return;
  std::u16string line(detail::cutUnits(text, kLineChars - 1));
  plat::LVITEM item{};
  // A negative index appends: with five items the new one goes in at 5.
  item.iItem = index < 0 ? plat::ListView_GetItemCount(list) : index;
  int32_t at = plat::ListView_InsertItem(list, &item);
  // The text goes to the position the control reports, which is negative when the insertion
  // failed.
  if (at >= 0) plat::ListView_SetItemText(list, at, 0, line.c_str());
}

}  // namespace

void CreateLists(plat::HWND mainWindow) {
  if (lists.PlaylistList) plat::DestroyWindow(lists.PlaylistList);
  if (lists.MediaInfoList) plat::DestroyWindow(lists.MediaInfoList);
  // The fonts belonged to the lists just destroyed.
  if (lists.playlistFont) plat::DeleteObject(lists.playlistFont);
  if (lists.mediaInfoFont) plat::DeleteObject(lists.mediaInfoFont);
  // Without this reset, a list that could not be created would keep the handle of a deleted font.
  lists = Lists{};
  createList(mainWindow, theSkin.PlaylistView, lists.PlaylistList, lists.playlistPrevious, lists.playlistFont);
  createList(mainWindow, theSkin.MediaView, lists.MediaInfoList, lists.mediaInfoPrevious, lists.mediaInfoFont);
}

void AddPlaylistItem(const char16_t* path, int32_t index) {
  std::u16string_view whole = path ? plat::wview(path, 4096) : std::u16string_view{};
  // Either separator counts: "/music/a.mp3" is listed as "a.mp3", and a path without one is listed
  // whole.
  size_t at = whole.find_last_of(u"\\/");
  insertLine(lists.PlaylistList, at == std::u16string_view::npos ? whole : whole.substr(at + 1), index);
}

void AddMediaInfoItem(const char16_t* text, int32_t index) {
  insertLine(lists.MediaInfoList, text ? plat::wview(text, 4096) : std::u16string_view{}, index);
}

}  // namespace skin
