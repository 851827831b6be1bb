# Wave-out: the device with its thread, and its back ends (SDL audio, a WAV
# file writer, the null device).
pkg_check_modules(LVX_AUDIO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/waveout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/device.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/config.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/drivers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/pace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/wav_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/ao_null.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/ao_pcm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio/ao_sdl.cpp)
list(APPEND PLATFORM_LIBS PkgConfig::LVX_AUDIO_SDL2)
