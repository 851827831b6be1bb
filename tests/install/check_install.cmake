# Installs the build into PREFIX and checks the layout a user gets.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(part lib/lumivexor/lumivexor lib/lumivexor/default.reg lib/lumivexor/plugins
             lib/lumivexor/Skins/Lumivexor.vxs lib/lumivexor/Skins/Daylight.vxs
             lib/lumivexor/liblumivexor-platform.so lib/lumivexor/liblumivexor-shell.so)
  if(NOT EXISTS ${PREFIX}/${part})
    message(FATAL_ERROR "missing after install: ${part}")
  endif()
endforeach()
if(NOT IS_SYMLINK ${PREFIX}/bin/lumivexor)
  message(FATAL_ERROR "bin/lumivexor is not a link")
endif()
# Run through the link, from elsewhere, with the build tree's program folder
# out of reach: the installed program must find its libraries next to itself.
set(ENV{LVX_PROGRAM_DIR} "")
set(ENV{LD_LIBRARY_PATH} "")
execute_process(COMMAND ${PREFIX}/bin/lumivexor --version WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Lumivexor [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "bin/lumivexor --version: ${rc} '${out}' '${err}'")
endif()
# Nothing in the folder may find its libraries through the build tree.
find_program(READELF readelf REQUIRED)
file(GLOB_RECURSE elves ${PREFIX}/lib/lumivexor/*.so)
list(APPEND elves ${PREFIX}/lib/lumivexor/lumivexor)
foreach(elf ${elves})
  execute_process(COMMAND ${READELF} -d ${elf} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCHALL "R(UN)?PATH[^\n]*" paths "${dynamic}")
  foreach(p ${paths})
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" value "${p}")
    string(REPLACE ":" ";" value "${value}")
    foreach(entry ${value})
      if(NOT entry MATCHES "^\\$ORIGIN")
        message(FATAL_ERROR "${elf} searches ${entry}")
      endif()
    endforeach()
  endforeach()
endforeach()
