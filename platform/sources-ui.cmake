# Window, drawing, frame-buffer, device, image and host services.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ui/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/host_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/sdl.cpp)
pkg_check_modules(LVX_UI REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng sdl2)
list(APPEND PLATFORM_LIBS PkgConfig::LVX_UI)
