# The test suite: GoogleTest's program of both builds, the checks of the
# layers' guards, and under Wine the DLL's own checks and the tests in the
# real messenger. Included by CMakeLists.txt when QUORBEL_TESTS is on.

enable_testing()
include(GoogleTest)
if(WIN32)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest, from which GoogleTest is cross-built, was not found: "
                        "install googletest (bash scripts/setup.sh windows does), or configure with -DQUORBEL_TESTS=OFF")
  endif()
  find_program(QUORBEL_WINE wine)
  if(NOT QUORBEL_WINE)
    message(FATAL_ERROR "wine, which runs the Windows tests, was not found: install wine and wine32:i386 "
                        "(bash scripts/setup.sh windows does), or configure with -DQUORBEL_TESTS=OFF")
  endif()
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest's warnings are not ours: its headers count as the system's in
  # our tests, and its own sources are built without warnings as errors. Its
  # Python tests are not built, so Python is not looked for.
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  set(CMAKE_DISABLE_FIND_PACKAGE_Python ON)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  unset(CMAKE_DISABLE_FIND_PACKAGE_Python)
  unset(CMAKE_COMPILE_WARNING_AS_ERROR)
  set(QUORBEL_GTEST GTest::gtest GTest::gmock)
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest was not found: install libgtest-dev and libgmock-dev "
                        "(bash scripts/setup.sh native does), or configure with -DQUORBEL_TESTS=OFF")
  endif()
  set(QUORBEL_GTEST GTest::gtest GTest::gmock)
endif()
# The suite's files by the room they test, as the sources lie (tests/ROOM/
# mirrors ROOM/); a file ending in _windows_test runs only under Wine, one
# ending in _native_test only natively.
set(QUORBEL_TEST_SUPPORT
  tests/support/main.cpp tests/support/fixture.h tests/support/fixture.cpp tests/support/full_device.h
  tests/support/full_device.cpp tests/support/langpack_template.h tests/support/langpack_template.cpp
  tests/support/line_cases.h tests/support/line_cases.cpp tests/support/options_template.h)
set(QUORBEL_TEST_PLUGIN
  tests/plugin/load_test.cpp tests/plugin/options_page_test.cpp tests/plugin/langpack_template_test.cpp
  tests/plugin/langpack_example_test.cpp tests/plugin/round_trip_test.cpp)
set(QUORBEL_TEST_IMPORT tests/import/driver_test.cpp tests/import/contacts_test.cpp tests/import/cdb_import_test.cpp
  tests/import/list_hold_test.cpp)
set(QUORBEL_TEST_EXPORT tests/export/driver_test.cpp tests/export/writer_test.cpp tests/export/writer_reads_test.cpp)
set(QUORBEL_TEST_UI tests/ui/chooser_test.cpp)
set(QUORBEL_TEST_CLB tests/clb/reader_test.cpp tests/clb/cdb_reader_test.cpp)
set(QUORBEL_TEST_SETTINGS tests/settings/settings_test.cpp)
set(QUORBEL_TEST_HOST tests/host/format_test.cpp tests/host/name_conversion_test.cpp)
set(QUORBEL_TEST_WIN32 tests/win32/write_test.cpp)
set(QUORBEL_TEST_DEVHOST tests/devhost/core/database_test.cpp tests/devhost/text/langpack_test.cpp)
set(QUORBEL_TEST_RELEASE tests/cmake/release_files_test.cpp)
set(QUORBEL_TEST_SOURCES ${QUORBEL_TEST_SUPPORT} ${QUORBEL_TEST_PLUGIN} ${QUORBEL_TEST_IMPORT} ${QUORBEL_TEST_EXPORT}
  ${QUORBEL_TEST_UI} ${QUORBEL_TEST_CLB} ${QUORBEL_TEST_SETTINGS} ${QUORBEL_TEST_HOST} ${QUORBEL_TEST_WIN32}
  ${QUORBEL_TEST_DEVHOST} ${QUORBEL_TEST_RELEASE})
# The DLL itself, real windows and the WH_CBT desktop, under Wine.
set(QUORBEL_TEST_WINDOWS_SOURCES
  tests/plugin/dll_windows_test.cpp tests/plugin/langpack_dll_windows_test.cpp tests/plugin/options_page_windows_test.cpp
  tests/devhost/desktop/desktop_windows_test.cpp)
# What only the native build can show: the plug-in out of memory, the
# chooser's record, the export's count of calls, the dialog model and the
# file calls' fault seams of win32/, the stand-in's code pages over iconv,
# the support's child processes, the messenger test's checker of profiles.
set(QUORBEL_TEST_NATIVE_SOURCES
  tests/support/child_process.h tests/support/child_process_native_test.cpp
  tests/plugin/allocation_failure_native_test.cpp
  tests/ui/chooser_record_native_test.cpp tests/ui/progress_window_native_test.cpp
  tests/export/writer_calls_native_test.cpp
  tests/win32/dialog_template_native_test.cpp tests/win32/file_faults_native_test.cpp
  tests/devhost/text/codepage_native_test.cpp
  tests/messenger/dat_events_native_test.cpp)
# The profile stores and the command line over them, where the command line
# is built: the helpers they share, then a set per room.
set(QUORBEL_TEST_PROFILE
  tests/devhost/profile/sqlite_store_native_test.cpp tests/devhost/profile/dat_store_native_test.cpp
  tests/devhost/profile/dat_editor_native_test.cpp
  tests/devhost/profile/stores_native_test.cpp tests/devhost/profile/open_elsewhere_native_test.cpp
  tests/devhost/profile/write_race_native_test.cpp tests/devhost/profile/config_file_native_test.cpp)
set(QUORBEL_TEST_CLI
  tests/devhost/cli/import_native_test.cpp tests/devhost/cli/export_native_test.cpp
  tests/devhost/cli/convert_native_test.cpp tests/devhost/cli/streams_native_test.cpp
  tests/devhost/cli/contacts_native_test.cpp tests/devhost/cli/options_native_test.cpp
  tests/devhost/cli/start_native_test.cpp tests/devhost/cli/arguments_native_test.cpp
  tests/devhost/cli/profile_access_native_test.cpp tests/devhost/cli/output_native_test.cpp
  tests/devhost/cli/docs_native_test.cpp tests/devhost/cli/file_codepage_native_test.cpp
  tests/devhost/cli/profile_codepage_native_test.cpp tests/devhost/cli/run_report_native_test.cpp
  tests/devhost/cli/session_native_test.cpp tests/devhost/cli/user_files_native_test.cpp
  tests/devhost/cli/open_profile_native_test.cpp tests/devhost/cli/dat_profile_native_test.cpp tests/devhost/cli/dat_listing_native_test.cpp
  tests/devhost/cli/undo_native_test.cpp)
set(QUORBEL_TEST_CLI_SOURCES
  tests/support/cli_run.h tests/support/terminal_run.h tests/support/terminal_run.cpp tests/support/profile_runs.h
  tests/support/profile_runs.cpp tests/support/dat_profiles.h tests/support/dat_profiles.cpp
  tests/support/file_holder.h tests/support/file_holder.cpp tests/support/printed.h tests/support/printed.cpp
  ${QUORBEL_TEST_PROFILE} ${QUORBEL_TEST_CLI})
# The suite's scripts and data, and the sources of the other platform's suite.
set(QUORBEL_TEST_FILES ${QUORBEL_TEST_WINDOWS_SOURCES} ${QUORBEL_TEST_NATIVE_SOURCES} ${QUORBEL_TEST_CLI_SOURCES}
  tests/plugin/dll_check.sh tests/cmake/wine_prefix_check.sh tests/cmake/package_check.cmake
  tests/cmake/stray_file_check.cmake tests/cmake/placeholders_check.cmake tests/support/skip_reasons.sh
  tests/support/skipped-tests.log
  tests/messenger/hand.cpp tests/messenger/dat_events.cpp tests/messenger/lib.sh tests/messenger/messenger_test.sh
  tests/messenger/dat_profile_test.sh tests/messenger/open_profile_test.sh tests/messenger/contacts.clb
  tests/messenger/expected.cdb tests/messenger/expected.clb tests/messenger/file_codepage_test.sh
  tests/messenger/expected-1251.cdb tests/messenger/cdb_import_test.sh tests/messenger/contacts-1251.cdb
  tests/messenger/big_import_test.sh tests/devhost/profile/profile-schema1.db)
if(WIN32)
  list(APPEND QUORBEL_TEST_SOURCES ${QUORBEL_TEST_WINDOWS_SOURCES})
else()
  list(APPEND QUORBEL_TEST_SOURCES ${QUORBEL_TEST_NATIVE_SOURCES})
  if(QUORBEL_CLI)
    list(APPEND QUORBEL_TEST_SOURCES ${QUORBEL_TEST_CLI_SOURCES})
  endif()
endif()
add_executable(quorbel_tests ${QUORBEL_TEST_SOURCES})
target_link_libraries(quorbel_tests PRIVATE quorbel_devhost ${QUORBEL_GTEST} ${QUORBEL_STATIC_RUNTIME})
target_compile_definitions(quorbel_tests PRIVATE QUORBEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUORBEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(quorbel_tests quorbel_langpack_template)
add_dependencies(quorbel_tests quorbel_res)
if(WIN32)
  target_link_options(quorbel_tests PRIVATE ${QUORBEL_RES_OBJ})
  set_property(TARGET quorbel_tests APPEND PROPERTY LINK_DEPENDS ${QUORBEL_RES_OBJ})
else()
  # The walk of a profile's history that the messenger tests run (by path,
  # from the win32 build), and its own test.
  add_executable(dat_events tests/messenger/dat_events.cpp)
  target_link_libraries(dat_events PRIVATE quorbel_devhost_profile)
  add_dependencies(quorbel_tests dat_events)
  target_link_libraries(quorbel_tests PRIVATE quorbel_devhost_profile)
  target_compile_definitions(quorbel_tests PRIVATE QUORBEL_DAT_EVENTS="$<TARGET_FILE:dat_events>")
endif()
# The layers' check refuses a file of ui/ that includes import/ (as
# <import/...> too), and names that include and no other.
set(fixture ${CMAKE_BINARY_DIR}/arrows-fixture)
file(WRITE ${fixture}/ui/upward.cpp
     "#include \"ui/chooser.h\"\n#include \"host/link.h\"\n#include <sys/stat.h>\n#include <import/import.h>\n")
add_test(NAME include_arrows_refuse_upward
         COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DFOLDER=ui "-DUSES=settings|host"
                 "-DFOLDERS=plugin|import|export|ui|clb|settings|host" -DFILES=ui/upward.cpp
                 -DSTAMP=${fixture}/checked -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake)
set_tests_properties(include_arrows_refuse_upward PROPERTIES
  PASS_REGULAR_EXPRESSION "\n *ui/upward\\.cpp includes import/import\\.h\n\n *ui/ may use settings/, host/"
  FAIL_REGULAR_EXPRESSION "includes (ui|host|sys)/")
# ... and a header of the command line that includes ui/, which devhost/cli/
# may not use.
string(JOIN "|" folders ${QUORBEL_FOLDERS})
file(WRITE ${fixture}/devhost/cli/checks.h
     "#pragma once\n#include \"devhost/core/host.h\"\n#include \"clb/reader.h\"\n#include \"ui/chooser.h\"\n")
string(JOIN "|" uses ${QUORBEL_USES_devhost/cli})
add_test(NAME include_arrows_refuse_upward_header
         COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DFOLDER=devhost/cli "-DUSES=${uses}" "-DFOLDERS=${folders}"
                 -DFILES=devhost/cli/checks.h -DSTAMP=${fixture}/checked-header
                 -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake)
set_tests_properties(include_arrows_refuse_upward_header PROPERTIES
  PASS_REGULAR_EXPRESSION "\n *devhost/cli/checks\\.h includes ui/chooser\\.h\n\n *devhost/cli/ may use"
  FAIL_REGULAR_EXPRESSION "includes (devhost|clb)/")
# ... and a file of the stand-in's core that includes the command line: its
# own room, the text room below it, the plug-in and host/ pass, devhost/cli/
# is refused, as its own folder and not as the devhost/ it also starts with.
file(WRITE ${fixture}/devhost/core/services.cpp
     "#include \"devhost/core/host.h\"\n#include \"plugin/exports.h\"\n#include \"host/names.h\"\n"
     "#include \"devhost/cli/output.h\"\n#include \"devhost/text/codepage.h\"\n")
string(JOIN "|" uses ${QUORBEL_USES_devhost/core})
add_test(NAME include_arrows_refuse_core_using_cli
         COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DFOLDER=devhost/core "-DUSES=${uses}" "-DFOLDERS=${folders}"
                 -DFILES=devhost/core/services.cpp -DSTAMP=${fixture}/checked-core
                 -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake)
set_tests_properties(include_arrows_refuse_core_using_cli PROPERTIES
  PASS_REGULAR_EXPRESSION "\n *devhost/core/services\\.cpp includes devhost/cli/output\\.h\n\n *devhost/core/ may use devhost/text/, plugin/, host/, win32/"
  FAIL_REGULAR_EXPRESSION "includes (devhost/core|devhost/text|plugin|host)/")
# ... and a file of the command line that reaches behind the profile room's
# face for one of its stores, where the store's face and the room's own
# files pass: a test of which store a profile has does not build.
file(WRITE ${fixture}/devhost/cli/kind.cpp
     "#include \"devhost/profile/profile_store.h\"\n#include \"devhost/profile/dat_store.h\"\n"
     "#include \"devhost/profile/paths.h\"\n")
file(WRITE ${fixture}/devhost/profile/store.cpp
     "#include \"devhost/profile/dat_store.h\"\n#include \"devhost/profile/sqlite_store.h\"\n")
string(JOIN "|" uses ${QUORBEL_USES_devhost/cli})
string(JOIN "|" faced ${QUORBEL_FACED_FOLDERS})
string(JOIN "|" faces ${QUORBEL_FACE_devhost/profile})
add_test(NAME include_arrows_refuse_behind_face
         COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DFOLDER=devhost/cli "-DUSES=${uses}" "-DFOLDERS=${folders}"
                 "-DFACED=${faced}" "-DFACES=${faces}" -DFILES=devhost/cli/kind.cpp -DSTAMP=${fixture}/checked-face
                 -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake)
set_tests_properties(include_arrows_refuse_behind_face PROPERTIES
  PASS_REGULAR_EXPRESSION "\n *devhost/cli/kind\\.cpp includes devhost/profile/dat_store\\.h, which devhost/profile/ keeps behind its face\n\n *devhost/cli/ may use [^\n]*; of the rooms that show a face, only: devhost/profile/profile_store\\.h"
  FAIL_REGULAR_EXPRESSION "includes devhost/profile/(profile_store|paths)")
string(JOIN "|" uses ${QUORBEL_USES_devhost/profile})
add_test(NAME include_arrows_room_sees_behind_its_face
         COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DFOLDER=devhost/profile "-DUSES=${uses}" "-DFOLDERS=${folders}"
                 "-DFACED=${faced}" "-DFACES=${faces}" -DFILES=devhost/profile/store.cpp
                 -DSTAMP=${fixture}/checked-own-face -P ${CMAKE_SOURCE_DIR}/cmake/include-arrows.cmake)
# After every run CTest prints, below its own summary, each test that was
# skipped and why: its summary names a skipped test but not the reason. The
# run's log is still LastTest.log.tmp then; CTest renames it once it is done.
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "set(CTEST_CUSTOM_POST_TEST [[sh \"${CMAKE_SOURCE_DIR}/tests/support/skip_reasons.sh\" "
  "\"${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log.tmp\" \"Skipped, and why:\"]])\n")
add_test(NAME skip_reasons_of_a_log
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/skip_reasons.sh ${CMAKE_SOURCE_DIR}/tests/support/skipped-tests.log "Skipped:")
set_tests_properties(skip_reasons_of_a_log PROPERTIES PASS_REGULAR_EXPRESSION
  "^Skipped:\n  FileFaultsTest.ARealFullDisk: mounting a small tmpfs needs root\n  Wine.Said: no display\n  Wine.Silent: \\(no reason given\\)\n  messenger: no messenger folder was given\n$")
# The publisher's fields that count as placeholders, and their warning.
add_test(NAME release_placeholders COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/tests/cmake/placeholders_check.cmake)
if(NOT WIN32 AND QUORBEL_CLI)
  # A file in devhost/cli/, bench/ or fuzz/ that no list names stops the configure.
  add_test(NAME stray_file_stops_configure
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/stray-fixture
                   -P ${CMAKE_SOURCE_DIR}/tests/cmake/stray_file_check.cmake)
  set_tests_properties(stray_file_stops_configure PROPERTIES TIMEOUT 300)
endif()
if(WIN32)
  add_dependencies(quorbel_tests K_Quorbel)
  # /dev/full under a name Wine's file dialogs accept (they refuse
  # Z:\dev\...): the full device of tests/support/full_device.cpp.
  file(CREATE_LINK /dev/full ${CMAKE_BINARY_DIR}/full-device SYMBOLIC)
  # A link to a file on another file system, which the export through a
  # link writes (a test program under Wine cannot make a Unix link); the
  # folder it points into is made and removed by the test, one per build tree.
  string(MD5 QUORBEL_LINK_KEY "${CMAKE_BINARY_DIR}")
  set(QUORBEL_LINK_FOLDER /dev/shm/quorbel-link-${QUORBEL_LINK_KEY})
  file(CREATE_LINK ${QUORBEL_LINK_FOLDER}/real.clb ${CMAKE_BINARY_DIR}/link-elsewhere.clb SYMBOLIC)
  target_compile_definitions(quorbel_tests PRIVATE QUORBEL_LINK_FOLDER="${QUORBEL_LINK_FOLDER}")
  add_test(NAME quorbel_tests_wine COMMAND quorbel_tests)
  find_program(QUORBEL_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
  add_test(NAME k_quorbel_dll_check
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/plugin/dll_check.sh $<TARGET_FILE:K_Quorbel> ${QUORBEL_OBJDUMP} ${CMAKE_C_COMPILER}
                   ${PROJECT_VERSION})
  set_tests_properties(quorbel_tests_wine PROPERTIES TIMEOUT 900)
  add_test(NAME wine_prefix_of_the_build_tree
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cmake/wine_prefix_check.sh $<TARGET_FILE:quorbel_tests> ${CMAKE_BINARY_DIR})

  # The DLL in the real messenger, under Wine (tests/messenger/): where a
  # messenger folder is given, else the test says why it is skipped.
  set(QUORBEL_MESSENGER_DIR "" CACHE PATH "A Miranda IM folder (with miranda32.exe) for the messenger test")
  add_executable(messenger_hand tests/messenger/hand.cpp)
  target_link_libraries(messenger_hand PRIVATE ${QUORBEL_STATIC_RUNTIME})
  add_dependencies(quorbel_tests messenger_hand)
  add_test(NAME messenger
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/messenger_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-test)
  set_tests_properties(messenger PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 600)
  add_test(NAME messenger_file_codepage
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/file_codepage_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-codepage-test)
  set_tests_properties(messenger_file_codepage PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 600)
  # A big import from the menu, with its progress window, and the export's
  # failure and summary boxes, in the real messenger.
  add_test(NAME messenger_big_import
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/big_import_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-big-import-test)
  set_tests_properties(messenger_big_import PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 900)
  # quorbel (a native program) on the messenger's own profiles, judged by the messenger.
  set(QUORBEL_NATIVE_PROGRAM ${CMAKE_SOURCE_DIR}/build/native-sanitize/quorbel CACHE FILEPATH
      "The native quorbel for the messenger's profile test")
  set(QUORBEL_MESSENGER_PROFILES ${CMAKE_SOURCE_DIR}/../shared/messenger-profiles CACHE PATH
      "Profiles the messenger wrote (history-1251.dat)")
  set(QUORBEL_NATIVE_DAT_EVENTS ${CMAKE_SOURCE_DIR}/build/native-sanitize/dat_events CACHE FILEPATH
      "The native walk of a profile's history for the messenger's open-profile test")
  add_test(NAME messenger_dat_profiles
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/dat_profile_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-dat-test
                   ${QUORBEL_NATIVE_PROGRAM} ${QUORBEL_MESSENGER_PROFILES})
  set_tests_properties(messenger_dat_profiles PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 600)
  # The phone's CDB list into the messenger with an ICQ and a Jabber account.
  add_test(NAME messenger_cdb_import
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/cdb_import_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-cdb-test
                   ${QUORBEL_NATIVE_PROGRAM})
  set_tests_properties(messenger_cdb_import PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 600)
  # quorbel on a profile that the messenger has open: refused, and nothing of the messenger's lost.
  add_test(NAME messenger_open_profile
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/messenger/open_profile_test.sh "${QUORBEL_MESSENGER_DIR}"
                   $<TARGET_FILE:K_Quorbel> $<TARGET_FILE:messenger_hand> ${CMAKE_BINARY_DIR}/messenger-open-test
                   ${QUORBEL_NATIVE_PROGRAM} ${QUORBEL_MESSENGER_PROFILES} ${QUORBEL_NATIVE_DAT_EVENTS})
  set_tests_properties(messenger_open_profile PROPERTIES LABELS messenger SKIP_RETURN_CODE 77 TIMEOUT 600)
else()
  gtest_discover_tests(quorbel_tests DISCOVERY_TIMEOUT 60)
endif()
