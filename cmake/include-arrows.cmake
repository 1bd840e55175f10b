# Checks that every #include of a library's files names a folder its folder
# may use, so that the layers' arrows point one way; run before the library
# compiles, it fails the build at the first file that breaks them and names
# every wrong include of it.
#
# Usage: cmake -DROOT=<source dir> -DFOLDER=ui -DUSES=settings|host
#              -DFOLDERS=plugin|ui|... [-DFACED=devhost/profile|...
#              -DFACES=devhost/profile/profile_store.h|...]
#              -DFILES=a.cpp|b.h -DSTAMP=<file> -P include-arrows.cmake
#
# An include is the project's when its path starts with one of FOLDERS
# ("host/link.h", <host/link.h>), and it is of the longest folder it starts
# with ("devhost/cli/app.h" of devhost/cli where both devhost and devhost/cli
# are listed); system headers (<sys/stat.h>) are not. A file may always
# include its own folder's files. A folder of FACED shows the others only the
# headers of it that FACES names.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" uses "${USES}")
string(REPLACE "|" ";" folders "${FOLDERS}")
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" faced "${FACED}")
string(REPLACE "|" ";" faces "${FACES}")

set(wrong "")
set(behind "")
foreach(file IN LISTS files)
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${ROOT}/${file}")
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      set(included "${CMAKE_MATCH_1}")
      set(used "")
      set(longest 0)
      foreach(folder IN LISTS folders)
        string(LENGTH "${folder}/" length)
        string(SUBSTRING "${included}" 0 ${length} start)
        if(start STREQUAL "${folder}/" AND length GREATER longest)
          set(used "${folder}")
          set(longest ${length})
        endif()
      endforeach()
      if(NOT used STREQUAL "" AND NOT used STREQUAL FOLDER AND NOT used IN_LIST uses)
        string(APPEND wrong "  ${shown} includes ${included}\n")
      elseif(NOT used STREQUAL "" AND NOT used STREQUAL FOLDER AND used IN_LIST faced AND
             NOT included IN_LIST faces)
        string(APPEND wrong "  ${shown} includes ${included}, which ${used}/ keeps behind its face\n")
        string(APPEND behind "${used}")
      endif()
    endif()
  endforeach()
endforeach()

if(NOT wrong STREQUAL "")
  if(uses)
    string(REPLACE ";" "/, " allowed "${uses}/")
  else()
    set(allowed "nothing outside itself")
  endif()
  set(face_note "")
  if(NOT behind STREQUAL "")
    set(shown_faces "")
    foreach(face IN LISTS faces)
      string(APPEND shown_faces " ${face}")
    endforeach()
    set(face_note "; of the rooms that show a face, only:${shown_faces}")
  endif()
  message(FATAL_ERROR "an include that runs against the layers:\n${wrong}"
                      "${FOLDER}/ may use ${allowed}${face_note} (the tables in cmake/layers.cmake)")
endif()
file(WRITE "${STAMP}" "")
