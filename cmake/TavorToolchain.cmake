# Compiler launcher, linker and warning policy shared by every target.

find_program(TAVOR_CCACHE ccache)
if(TAVOR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${TAVOR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TAVOR_CCACHE})
endif()

find_program(TAVOR_MOLD mold)
find_program(TAVOR_LLD ld.lld)
if(TAVOR_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(TAVOR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# __FILE__ names a source by its path in the tree (lib/qel/src/...), which is what internal errors
# report and what keeps compiler-cache entries equal between checkouts.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# The release build keeps line tables and function names only (-g1): backtraces, perf and
# addr2line still name every function and line, at a fraction of full debug information's size (a
# build tree of several gigabytes otherwise). The debug preset keeps full information for a
# debugger.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

option(TAVOR_WERROR "Treat warnings as errors" OFF)
option(TAVOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVOR_FUZZ "Build the readers' fuzz targets with libFuzzer (clang), under both sanitizers" OFF)

set(TAVOR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(TAVOR_WERROR)
  list(APPEND TAVOR_WARNINGS -Werror)
endif()

if(TAVOR_FUZZ)
  # Everything gets the fuzzer's coverage hooks; only the fuzz targets link libFuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TAVOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Most of a sanitized program is the checks' static records (source locations and type
  # descriptors, each with its redzone), full of pointers. In a position-independent executable
  # every one of them is a load-time relocation, a third of each test program's size; at a fixed
  # address they cost nothing. The objects stay position-independent for libtavor.so.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  # Thin archives: a module archive names its objects instead of holding a second copy of them.
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()
