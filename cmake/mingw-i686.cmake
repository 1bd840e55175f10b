# Cross-compiles the product for 32-bit Windows with mingw-w64 (posix threads,
# which GoogleTest needs); tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
foreach(tool i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres)
  find_program(QUORBEL_TOOL_${tool} ${tool})
  if(NOT QUORBEL_TOOL_${tool})
    message(FATAL_ERROR "${tool} was not found: install gcc-mingw-w64-i686-posix, g++-mingw-w64-i686-posix "
                        "and binutils-mingw-w64-i686 (bash scripts/setup.sh windows does)")
  endif()
endforeach()
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
