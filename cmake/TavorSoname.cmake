# tavor_soname(VAR NAME DIRS)
#
# Sets VAR to the soname of the shared library libNAME.so (the name that the dynamic loader opens),
# looking in DIRS first. For a library that the program opens itself when it first needs it, rather
# than linking it: the name comes from the library the build found, never from a literal in code.
# Stops the configuration when the library or its soname cannot be found.

function(tavor_soname var name dirs)
  find_library(TAVOR_SONAME_LIB_${name} NAMES ${name} HINTS ${dirs} NO_CACHE)
  set(library ${TAVOR_SONAME_LIB_${name}})
  if(NOT library)
    message(FATAL_ERROR "The shared library lib${name}.so was not found (looked in: ${dirs}); install its "
                        "development package.")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the soname of ${library}; install binutils.")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers RESULT_VARIABLE status
                  ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${headers}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "The soname of ${library} could not be read (objdump -p gives none).")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  message(STATUS "lib${name}: opened on first use as ${CMAKE_MATCH_1}")
endfunction()
