# Non-window services: text, files, registry, threads, libraries, message boxes.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/core/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/wformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/mounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/reg_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/instance.cpp)
