# Shared build helpers for the subsystems.
#
# The program folder is self-contained: its program, libraries and plug-ins
# find each other relative to themselves ($ORIGIN), never through the build
# tree, so the folder works wherever it is copied or installed.

set(LVX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
if(LVX_WERROR)
  list(APPEND LVX_WARNINGS -Werror)
endif()

if(LVX_FUZZ)
  # Coverage for libFuzzer in every library, so a fuzz target sees into the
  # code it drives, not only into its own file.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# lvx_library(name [SHARED] SOURCES ... DEPS ...): one subsystem library.
function(lvx_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${LVX_PROGRAM_DIR}
      INSTALL_RPATH "\$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LVX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# lvx_plugin(name SOURCES ... DEPS ...): a plug-in loaded by name at run time,
# built as <program folder>/plugins/<name>.so (no "lib" prefix).
function(lvx_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${LVX_PLUGIN_DIR}
    INSTALL_RPATH "\$ORIGIN/.." BUILD_WITH_INSTALL_RPATH ON
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LVX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# lvx_test(name SOURCES ... DEPS ...): a GoogleTest program registered with CTest.
function(lvx_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LVX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${LVX_PROGRAM_DIR}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # The program folder, and (unless a test makes its own) config, state and
  # runtime folders inside the build tree, never the user's. CMake 3.25's test
  # discovery splits every list-valued test property into separate words, so
  # the variables go through env(1) as the test's launcher, and several labels
  # become one comma-joined label (ctest -L/-LE match labels as regexes).
  set(home ${CMAKE_BINARY_DIR}/test-home)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;LVX_PROGRAM_DIR=${LVX_PROGRAM_DIR};LUMIVEXOR_CONFIG_DIR=${home}/config;LUMIVEXOR_STATE_DIR=${home}/state;LUMIVEXOR_RUNTIME_DIR=${home}/runtime")
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    string(JOIN "," labels ${A_LABELS})
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()

# lvx_fuzz(name SOURCES ... DEPS ...): a libFuzzer target, built (with
# LVX_FUZZ) as <build>/fuzz/fuzz_<name>; its seed corpus is
# tests/fuzz/corpus/<name>/.
function(lvx_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT LVX_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${A_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_${name} PRIVATE ${LVX_WARNINGS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  set_target_properties(fuzz_${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz BUILD_RPATH "${LVX_PROGRAM_DIR}")
endfunction()
