# Built-in controls: list view, menus and the soft-key bar, message boxes,
# dialogs and their controls, the input panel.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/controls/common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/register.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/listview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/buttons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/menubar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/menu_popup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/menu_track.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/msgbox_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/dialog.cpp)
