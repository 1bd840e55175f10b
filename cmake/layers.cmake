# The layers of the sources: the folders, what each may include, the
# libraries made of them, and the checks that every file is listed and
# every include runs down. Included by CMakeLists.txt.

# The layers, each folder with the folders its files may include besides its
# own: every arrow points down, and the same table links the libraries. One
# library per folder; host/ reaches win32/ only off Windows, through
# host/platform.h. The stand-in messenger, devhost/, is rooms of its own:
# text/ (every conversion of its texts and every code page it names, the
# language pack) lies lowest, and reaches the system's conversions through
# host/platform.h as host/ does; core/ (the host, its database, registry and
# start of a plug-in) converts through it and sees the plug-in as the
# messenger does: its exports, its records and names; desktop/ (the scripted
# desktop, the options window) lies on the core; profile/ keeps the host's
# contents in a file, and cli/ uses them all, and also clb/, whose reports
# tell which lines were refused. A folder is the longest one of the table
# that a path starts with. tests/, bench/ and fuzz/ stand above everything
# and may use it all; nothing may include them.
set(QUORBEL_FOLDERS plugin import export ui clb settings host win32
    devhost/core devhost/text devhost/desktop devhost/profile devhost/cli tests bench fuzz)
set(QUORBEL_USES_plugin  import export ui clb settings host)
set(QUORBEL_USES_import  ui clb settings host)
set(QUORBEL_USES_export  ui clb settings host)
set(QUORBEL_USES_ui      settings host)
set(QUORBEL_USES_clb     host)
set(QUORBEL_USES_settings host)
set(QUORBEL_USES_host    win32)
set(QUORBEL_USES_win32   )
set(QUORBEL_USES_devhost/text    host)
set(QUORBEL_USES_devhost/core    devhost/text plugin host win32)
set(QUORBEL_USES_devhost/desktop devhost/core host win32)
set(QUORBEL_USES_devhost/profile devhost/core devhost/text host)
set(QUORBEL_USES_devhost/cli     devhost/core devhost/text devhost/desktop devhost/profile
                                 plugin settings clb host win32)

# A room that shows the rooms above it a face: the only headers of it they
# may include. The profile room's stores and the rules of each stay behind
# its seam, so that a file above it cannot ask which store it has: it can
# only ask the store what it does. (tests/, bench/ and fuzz/ see everything.)
set(QUORBEL_FACED_FOLDERS devhost/profile)
set(QUORBEL_FACE_devhost/profile devhost/profile/profile_store.h devhost/profile/paths.h
                                 devhost/profile/open_elsewhere.h devhost/profile/before_copy.h)

# Fails the build of target, before it compiles, when one of its files
# includes a folder that folder may not use (the table's row), or a header
# of another room that is not of that room's face.
function(quorbel_check_arrows target folder)
  set(uses ${QUORBEL_USES_${folder}})
  get_target_property(files ${target} SOURCES)
  get_target_property(folder_of_target ${target} SOURCE_DIR)
  list(FILTER files EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")   # generated
  list(TRANSFORM files PREPEND ${folder_of_target}/ REGEX "^[^/]")
  string(JOIN "|" file_list ${files})
  string(JOIN "|" use_list ${uses})
  string(JOIN "|" folder_list ${QUORBEL_FOLDERS})
  string(JOIN "|" faced_list ${QUORBEL_FACED_FOLDERS})
  set(faces "")
  foreach(faced IN LISTS QUORBEL_FACED_FOLDERS)
    list(APPEND faces ${QUORBEL_FACE_${faced}})
  endforeach()
  string(JOIN "|" face_list ${faces})
  set(stamp ${CMAKE_BINARY_DIR}/arrows/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFOLDER=${folder} "-DUSES=${use_list}"
            "-DFOLDERS=${folder_list}" "-DFACED=${faced_list}" "-DFACES=${face_list}"
            "-DFILES=${file_list}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake ${CMAKE_SOURCE_DIR}/cmake/layers.cmake
    COMMENT "Checking the includes of ${target} against the layers"
    VERBATIM)
  add_custom_target(${target}_arrows DEPENDS ${stamp})
  add_dependencies(${target} ${target}_arrows)
endfunction()

# quorbel_library(folder file...): the static library quorbel_<folder> of the
# files listed (headers too, so that the check reads them), linked to the
# libraries of the folders it uses; devhost/core makes quorbel_devhost_core.
function(quorbel_library folder)
  string(REPLACE "/" "_" library quorbel_${folder})
  add_library(${library} STATIC ${ARGN})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(used IN LISTS QUORBEL_USES_${folder})
    string(REPLACE "/" "_" used_library quorbel_${used})
    if(TARGET ${used_library})
      target_link_libraries(${library} PUBLIC ${used_library})
    endif()
  endforeach()
  quorbel_check_arrows(${library} ${folder})
endfunction()

# Stops the configure when a file under one of FOLDERS (their subfolders
# too, but for those of EXCEPT) is in no list: a file added but not listed would be neither built nor
# checked. Listed are the sources of every target of this project, headers
# included, and the files of LISTED (those of the other platform's build,
# scripts, data). Called once, after every target is made.
function(quorbel_require_listed)
  cmake_parse_arguments(arg "" "" "FOLDERS;EXCEPT;LISTED" ${ARGN})
  set(listed ${arg_LISTED})
  set(directories ${CMAKE_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(FILTER subdirectories INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/")   # not GoogleTest's
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(files ${target} SOURCES)
      get_target_property(target_folder ${target} SOURCE_DIR)
      foreach(file IN LISTS files)
        if(NOT IS_ABSOLUTE "${file}")
          set(file ${target_folder}/${file})
        endif()
        file(RELATIVE_PATH file ${CMAKE_SOURCE_DIR} ${file})
        list(APPEND listed ${file})
      endforeach()
    endforeach()
  endwhile()
  set(globs ${arg_FOLDERS})
  list(TRANSFORM globs APPEND /*)
  file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR} ${globs})
  foreach(folder IN LISTS arg_EXCEPT)
    list(FILTER found EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(missing "")
  foreach(file IN LISTS found)
    if(NOT file IN_LIST listed)
      string(APPEND missing " ${file}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "in no list of CMakeLists.txt, so neither built nor checked:${missing}")
  endif()
endfunction()
