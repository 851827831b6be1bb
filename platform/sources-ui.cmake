# Window, drawing, frame-buffer, device and host services.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ui/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/host_state.cpp)
pkg_check_modules(LVX_UI REQUIRED IMPORTED_TARGET freetype2 fontconfig)
list(APPEND PLATFORM_LIBS PkgConfig::LVX_UI)
