# tavor_module(NAME [DEPS module...] [LIBS target...] [TEST_LIBS target...])
#
# A module is a folder with include/<NAME>/ (its public interface), src/ and tests/. It becomes the
# static archive tavor_<NAME> and, when it has tests, the test program test_<NAME>, labelled NAME in
# CTest. DEPS name other modules (their public headers come along); LIBS name outside libraries.
# Every module sees the generated message headers <messages/NAME.h> (tavor_messages).
# Modules register themselves so that tavor_shared_library() can put them all into libtavor.so.

function(tavor_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  set(target tavor_${name})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${TAVOR_WARNINGS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(${target} PUBLIC tavor_${dep})
  endforeach()
  target_link_libraries(${target} PUBLIC ${M_LIBS} tavor_messages)
  set_property(GLOBAL APPEND PROPERTY TAVOR_MODULES ${target})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(test_${name} ${tests})
    target_compile_options(test_${name} PRIVATE ${TAVOR_WARNINGS})
    target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(test_${name} PRIVATE ${target} tavor_testsupport ${M_TEST_LIBS} GTest::gtest)
    target_compile_definitions(test_${name} PRIVATE
        TAVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVOR_SYSTEM_DIR="${TAVOR_SYSTEM_DIR}")
    set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS ${name}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MEROSYS=${TAVOR_SYSTEM_DIR}")
    add_dependencies(test_${name} tavor_resources)
  endif()
endfunction()

# Builds libtavor.so from every registered module. Exported functions carry TAVOR_EXPORT; all
# other symbols stay hidden.
function(tavor_shared_library)
  get_property(modules GLOBAL PROPERTY TAVOR_MODULES)
  add_library(tavor SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  # The archives appear again behind --no-whole-archive as each other's dependencies; the linker
  # skips members it already has.
  target_link_libraries(tavor PRIVATE -Wl,--whole-archive ${modules} -Wl,--no-whole-archive)
  set_target_properties(tavor PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  add_dependencies(tavor tavor_resources)
  install(TARGETS tavor LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
