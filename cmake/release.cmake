# The release: the publisher's fields, the version in its four parts, the
# updater's three files, and on Windows the package target that writes the
# zip archives and their sums. Included by CMakeLists.txt.

# What whoever publishes the DLL fills in; the defaults are placeholders.
include(${CMAKE_CURRENT_LIST_DIR}/placeholders.cmake)
set(QUORBEL_AUTHOR "${QUORBEL_DEFAULT_AUTHOR}" CACHE STRING "Author shown in the plug-in information")
set(QUORBEL_AUTHOR_EMAIL "${QUORBEL_DEFAULT_AUTHOR_EMAIL}" CACHE STRING "Author's e-mail")
set(QUORBEL_COPYRIGHT "${QUORBEL_DEFAULT_COPYRIGHT}" CACHE STRING "Copyright notice")
set(QUORBEL_HOMEPAGE "${QUORBEL_DEFAULT_HOMEPAGE}" CACHE STRING "Home page")
set(QUORBEL_UPDATE_VERSION_URL "${QUORBEL_DEFAULT_UPDATE_VERSION_URL}" CACHE STRING
    "Text file carrying the current version")
set(QUORBEL_UPDATE_DOWNLOAD_URL "${QUORBEL_DEFAULT_UPDATE_DOWNLOAD_URL}" CACHE STRING "The plug-in's zip archive")
set(QUORBEL_UPDATE_CHANGELOG_URL "${QUORBEL_DEFAULT_UPDATE_CHANGELOG_URL}" CACHE STRING
    "The plug-in's list of changes, one section per version")
# A build folder configured before the list of changes existed keeps the
# placeholder that named the read-me; it gets the new one.
if(QUORBEL_UPDATE_CHANGELOG_URL STREQUAL "https://example.org/quorbel/K_Quorbel-readme.txt")
  set_property(CACHE QUORBEL_UPDATE_CHANGELOG_URL PROPERTY VALUE "${QUORBEL_DEFAULT_UPDATE_CHANGELOG_URL}")
endif()
set(QUORBEL_SUPPORT_URL "${QUORBEL_DEFAULT_SUPPORT_URL}" CACHE STRING
    "Where users report problems: a web address, or mailto: and an e-mail address")
configure_file(plugin/publisher.h.in ${CMAKE_BINARY_DIR}/generated/plugin/publisher.h @ONLY)

# The version above is the only one: the information record shows its four
# parts as one byte each.
foreach(part MAJOR MINOR PATCH TWEAK)
  if(NOT PROJECT_VERSION_${part} MATCHES "^[0-9]+$" OR PROJECT_VERSION_${part} GREATER 255)
    message(FATAL_ERROR "the version ${PROJECT_VERSION} needs four parts of 0 to 255")
  endif()
endforeach()
# What the updater looks for on the version page, just before the version.
set(QUORBEL_UPDATE_PREFIX "Quorbel v")
configure_file(plugin/version.h.in ${CMAKE_BINARY_DIR}/generated/plugin/version.h @ONLY)
configure_file(plugin/version.rc.in ${CMAKE_BINARY_DIR}/generated/plugin/version.rc @ONLY)

# The three files the updater's addresses name, by the last part of each
# address: the version text, the zip archive (the package target) and the
# list of changes. The version text is the updater's prefix, then the version
# as the record gives it.
foreach(kind VERSION DOWNLOAD CHANGELOG)
  string(REGEX MATCH "[^/]+$" QUORBEL_${kind}_FILE "${QUORBEL_UPDATE_${kind}_URL}")
  if(NOT QUORBEL_${kind}_FILE)
    message(FATAL_ERROR "QUORBEL_UPDATE_${kind}_URL (${QUORBEL_UPDATE_${kind}_URL}) names no file")
  endif()
endforeach()
if(NOT QUORBEL_DOWNLOAD_FILE MATCHES "\\.zip$")
  message(FATAL_ERROR "QUORBEL_UPDATE_DOWNLOAD_URL (${QUORBEL_UPDATE_DOWNLOAD_URL}) names no .zip file")
endif()
# A release built with a placeholder would show it in the DLL's information
# and its read-me, and send every installed copy's updater nowhere.
quorbel_placeholders(QUORBEL_PLACEHOLDERS)
if(QUORBEL_PLACEHOLDERS AND WIN32)
  quorbel_placeholder_warning(warning ${QUORBEL_PLACEHOLDERS})
  message(WARNING "${warning}")
endif()
configure_file(docs/version.txt.in ${CMAKE_BINARY_DIR}/${QUORBEL_VERSION_FILE} @ONLY NEWLINE_STYLE CRLF)
# The documents for users, with Windows line ends for Notepad: the read-me
# (published under its own name, for a download page), the list of changes
# under the change-log address's name, and the licence.
set(QUORBEL_README_FILE K_Quorbel-readme.txt)
set(QUORBEL_LICENSE_FILE K_Quorbel-license.txt)
if(QUORBEL_CHANGELOG_FILE STREQUAL QUORBEL_README_FILE OR QUORBEL_CHANGELOG_FILE STREQUAL QUORBEL_LICENSE_FILE
   OR QUORBEL_CHANGELOG_FILE STREQUAL QUORBEL_VERSION_FILE)
  message(FATAL_ERROR "QUORBEL_UPDATE_CHANGELOG_URL (${QUORBEL_UPDATE_CHANGELOG_URL}) names the file of another "
                      "document; the list of changes needs a name of its own")
endif()
configure_file(docs/readme.txt.in ${CMAKE_BINARY_DIR}/${QUORBEL_README_FILE} @ONLY NEWLINE_STYLE CRLF)
configure_file(docs/changelog.txt ${CMAKE_BINARY_DIR}/${QUORBEL_CHANGELOG_FILE} @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${CMAKE_BINARY_DIR}/${QUORBEL_LICENSE_FILE} @ONLY NEWLINE_STYLE CRLF)

# The release (Windows build): cmake --build --preset win32 --target package
# writes the zip archive the updater downloads, the same under a name with the
# version, and the sums of the files to publish, beside the version text and
# the read-me written at configure time.
if(WIN32)
  string(REGEX REPLACE "\\.zip$" "-${PROJECT_VERSION}.zip" QUORBEL_VERSIONED_ZIP_FILE "${QUORBEL_DOWNLOAD_FILE}")
  set(QUORBEL_SUMS_FILE SHA256SUMS)
  # The list of changes is published under the change-log address's name,
  # and is Docs/K_Quorbel-changelog.txt in the zip whatever that name is.
  set(QUORBEL_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/${QUORBEL_README_FILE} ${CMAKE_BINARY_DIR}/${QUORBEL_CHANGELOG_FILE}
      ${CMAKE_BINARY_DIR}/${QUORBEL_LICENSE_FILE})
  set(QUORBEL_PACKAGE_DOC_NAMES ${QUORBEL_README_FILE} K_Quorbel-changelog.txt ${QUORBEL_LICENSE_FILE})
  set(QUORBEL_PACKAGE_DEPENDS K_Quorbel ${CMAKE_SOURCE_DIR}/cmake/package.cmake ${QUORBEL_PACKAGE_DOCS})
  list(APPEND QUORBEL_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/K_Quorbel-langpack-template.txt)
  list(APPEND QUORBEL_PACKAGE_DOC_NAMES K_Quorbel-langpack-template.txt)
  list(APPEND QUORBEL_PACKAGE_DEPENDS quorbel_langpack_template ${CMAKE_BINARY_DIR}/K_Quorbel-langpack-template.txt)
  string(JOIN "|" docs ${QUORBEL_PACKAGE_DOCS})
  string(JOIN "|" doc_names ${QUORBEL_PACKAGE_DOC_NAMES})
  string(JOIN "|" placeholders ${QUORBEL_PLACEHOLDERS})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${QUORBEL_DOWNLOAD_FILE} ${CMAKE_BINARY_DIR}/${QUORBEL_VERSIONED_ZIP_FILE}
           ${CMAKE_BINARY_DIR}/${QUORBEL_SUMS_FILE}
    COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:K_Quorbel> -DDOCS=${docs} -DDOC_NAMES=${doc_names}
            -DPLACEHOLDERS=${placeholders} -DOUT=${CMAKE_BINARY_DIR}
            -DZIP=${QUORBEL_DOWNLOAD_FILE} -DVERSIONED_ZIP=${QUORBEL_VERSIONED_ZIP_FILE}
            -DPUBLISHED=${QUORBEL_VERSION_FILE}|${QUORBEL_CHANGELOG_FILE}|${QUORBEL_README_FILE} -DSUMS=${QUORBEL_SUMS_FILE}
            -P ${CMAKE_SOURCE_DIR}/cmake/package.cmake
    DEPENDS ${QUORBEL_PACKAGE_DEPENDS} ${CMAKE_BINARY_DIR}/${QUORBEL_VERSION_FILE}
    VERBATIM)
  add_custom_target(package ALL DEPENDS ${CMAKE_BINARY_DIR}/${QUORBEL_DOWNLOAD_FILE})
  if(QUORBEL_TESTS)
    add_test(NAME k_quorbel_package
             COMMAND ${CMAKE_COMMAND} -DZIP=${CMAKE_BINARY_DIR}/${QUORBEL_DOWNLOAD_FILE}
                     -DVERSIONED_ZIP=${CMAKE_BINARY_DIR}/${QUORBEL_VERSIONED_ZIP_FILE}
                     -DDLL=$<TARGET_FILE:K_Quorbel> -DDOCS=${docs} -DDOC_NAMES=${doc_names}
                     -DSUMS=${CMAKE_BINARY_DIR}/${QUORBEL_SUMS_FILE}
                     -DPUBLISHED=${QUORBEL_VERSION_FILE}|${QUORBEL_CHANGELOG_FILE}|${QUORBEL_README_FILE}
                     -P ${CMAKE_SOURCE_DIR}/tests/cmake/package_check.cmake)
  endif()
endif()
