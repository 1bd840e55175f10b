# Configures a copy of the sources that holds, in each folder the listed-files
# guard covers by itself (the command line's, the benchmarks', the fuzz
# targets' and their kept inputs'), a file which no list names, and passes
# when that configure stops and names those files and nothing else.
#
# Usage: cmake -DSOURCE=<source dir> -DWORK=<empty folder of the build tree>
#              -P stray_file_check.cmake
cmake_minimum_required(VERSION 3.25)

set(strays devhost/cli/stray.cpp bench/stray.sh fuzz/stray_fuzz.cpp fuzz/corpus/dat/stray.dat)

file(REMOVE_RECURSE "${WORK}")
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*" "${SOURCE}/.[a-z]*")
list(REMOVE_ITEM entries build .git)
foreach(entry IN LISTS entries)
  file(COPY "${SOURCE}/${entry}" DESTINATION "${WORK}/source")
endforeach()
foreach(stray IN LISTS strays)
  file(WRITE "${WORK}/source/${stray}" "in no list\n")
endforeach()

# The tests are off only to spare the copy looking for GoogleTest.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/source" -B "${WORK}/build" -DQUORBEL_TESTS=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
  list(JOIN strays " " strays_text)
  message(FATAL_ERROR "the configure of a copy with ${strays_text} went through")
endif()
# The message is wrapped where CMake wraps it; the names follow it up to the
# message's end, a blank line.
if(NOT errors MATCHES "in no list of CMakeLists.txt, so neither built nor checked:([^\n]*(\n[ ]+[^\n]+)*)\n")
  message(FATAL_ERROR "the configure failed, but not for files in no list:\n${errors}")
endif()
string(STRIP "${CMAKE_MATCH_1}" named)
string(REGEX REPLACE "[ \n]+" ";" named "${named}")
list(SORT named)
set(wanted ${strays})
list(SORT wanted)
list(JOIN named " " named_text)
if(NOT named STREQUAL wanted)
  list(JOIN wanted " " wanted_text)
  message(FATAL_ERROR "the configure named ${named_text}, not ${wanted_text} alone:\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the configure stopped at ${named_text}")
