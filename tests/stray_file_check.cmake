# Configures a copy of the sources that holds a file in devhost/cli/ which no
# list names, and passes when that configure stops and names the file and
# nothing else.
#
# Usage: cmake -DSOURCE=<source dir> -DWORK=<empty folder of the build tree>
#              -P stray_file_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*" "${SOURCE}/.[a-z]*")
list(REMOVE_ITEM entries build .git)
foreach(entry IN LISTS entries)
  file(COPY "${SOURCE}/${entry}" DESTINATION "${WORK}/source")
endforeach()
file(WRITE "${WORK}/source/devhost/cli/stray.cpp" "// in no list\n")

# The tests are off only to spare the copy looking for GoogleTest.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/source" -B "${WORK}/build" -DQUORBEL_TESTS=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "the configure of a copy with devhost/cli/stray.cpp went through")
endif()
# The message is wrapped where CMake wraps it.
if(NOT errors MATCHES "in no list of CMakeLists.txt, so neither built nor checked:[ \n]+devhost/cli/stray\\.cpp\n")
  message(FATAL_ERROR "the configure failed, but not naming devhost/cli/stray.cpp alone:\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the configure stopped at devhost/cli/stray.cpp")
