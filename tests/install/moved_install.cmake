# An installed tree that is moved elsewhere still works: it is installed into a scratch folder,
# moved, and then no text file of it may name the build folder or the first install folder (the
# shipped projects, companions and settings files store their paths relative to themselves), and
# the moved program starts from its new place.
#
#   cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D SCRATCH=... -P moved_install.cmake
file(REMOVE_RECURSE ${SCRATCH})
set(first ${SCRATCH}/installed)
set(moved ${SCRATCH}/moved)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${first}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(RENAME ${first} ${moved})

file(GLOB_RECURSE shipped ${moved}/share/tavor/*)
set(looked 0)
foreach(path IN LISTS shipped)
  get_filename_component(ext ${path} LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if(NOT ext MATCHES "^\\.(zpr|zgl|tat|map|lay|ini|org|cfg)$")
    continue()
  endif()
  math(EXPR looked "${looked} + 1")
  file(STRINGS ${path} named REGEX "${BUILD_DIR}|${SOURCE_DIR}|${first}")
  if(named)
    message(FATAL_ERROR "${path} names a folder of the build or the install: ${named}")
  endif()
endforeach()
if(looked LESS 20)
  message(FATAL_ERROR "only ${looked} settings and project files were installed")
endif()

execute_process(COMMAND ${moved}/bin/tavor --version RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^tavor ")
  message(FATAL_ERROR "the moved program did not start: ${result} ${version}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
