# Which of the publisher's fields count as placeholders, and the warning that
# names them: a table of cases over cmake/placeholders.cmake.
#
# Usage: cmake -P placeholders_check.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/placeholders.cmake)

set(real_author "Jane Doe")
set(real_email "jane@quorbel.de")
set(real_copyright "(c) 2026 Jane Doe")
set(real_homepage "https://quorbel.de/")
set(real_version "https://quorbel.de/version.txt")
set(real_download "https://quorbel.de/K_Quorbel.zip")
set(real_changelog "https://quorbel.de/K_Quorbel-changelog.txt")
set(real_support "https://quorbel.de/issues/")

# Sets every field to its real value, then the FIELD=VALUE pairs given.
macro(fields)
  set(QUORBEL_AUTHOR "${real_author}")
  set(QUORBEL_AUTHOR_EMAIL "${real_email}")
  set(QUORBEL_COPYRIGHT "${real_copyright}")
  set(QUORBEL_HOMEPAGE "${real_homepage}")
  set(QUORBEL_UPDATE_VERSION_URL "${real_version}")
  set(QUORBEL_UPDATE_DOWNLOAD_URL "${real_download}")
  set(QUORBEL_UPDATE_CHANGELOG_URL "${real_changelog}")
  set(QUORBEL_SUPPORT_URL "${real_support}")
  foreach(pair ${ARGN})
    string(REGEX MATCH "^([A-Z_]+)=(.*)$" matched "${pair}")
    set(QUORBEL_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
endmacro()

set(failures 0)
# expect(CASE "NAME;NAME" FIELD=VALUE...): the placeholders found are NAMES.
function(expect case names)
  fields(${ARGN})
  quorbel_placeholders(found)
  if(NOT "${found}" STREQUAL "${names}")
    message(SEND_ERROR "${case}: found [${found}], expected [${names}]")
  endif()
endfunction()

set(defaults "")
foreach(field IN LISTS QUORBEL_PUBLISHER_FIELDS)
  list(APPEND defaults "${field}=${QUORBEL_DEFAULT_${field}}")
endforeach()
expect("every default" "QUORBEL_AUTHOR;QUORBEL_AUTHOR_EMAIL;QUORBEL_COPYRIGHT;QUORBEL_HOMEPAGE;QUORBEL_UPDATE_VERSION_URL;QUORBEL_UPDATE_DOWNLOAD_URL;QUORBEL_UPDATE_CHANGELOG_URL;QUORBEL_SUPPORT_URL" ${defaults})
expect("every field set" "")
expect("the three addresses set, the rest left" "QUORBEL_AUTHOR;QUORBEL_AUTHOR_EMAIL;QUORBEL_COPYRIGHT;QUORBEL_HOMEPAGE"
       "AUTHOR=${QUORBEL_DEFAULT_AUTHOR}" "AUTHOR_EMAIL=${QUORBEL_DEFAULT_AUTHOR_EMAIL}"
       "COPYRIGHT=${QUORBEL_DEFAULT_COPYRIGHT}" "HOMEPAGE=${QUORBEL_DEFAULT_HOMEPAGE}")
expect("example.net" "QUORBEL_UPDATE_VERSION_URL" "UPDATE_VERSION_URL=https://example.net/v.txt")
expect("example.com under a subdomain, with a port" "QUORBEL_UPDATE_DOWNLOAD_URL"
       "UPDATE_DOWNLOAD_URL=http://files.example.com:8080/K_Quorbel.zip")
expect("in capitals" "QUORBEL_HOMEPAGE" "HOMEPAGE=HTTPS://EXAMPLE.ORG/")
expect("a reserved top-level name" "QUORBEL_HOMEPAGE;QUORBEL_UPDATE_CHANGELOG_URL" "HOMEPAGE=https://quorbel.test/"
       "UPDATE_CHANGELOG_URL=https://www.quorbel.invalid/r.txt")
expect("an e-mail in a subdomain" "QUORBEL_AUTHOR_EMAIL" "AUTHOR_EMAIL=me@mail.example.net")
expect("a support address by e-mail, in a reserved domain" "QUORBEL_SUPPORT_URL"
       "SUPPORT_URL=mailto:bugs@quorbel.example?subject=Quorbel")
expect("a support address by e-mail, in a real one" "" "SUPPORT_URL=MAILTO:bugs@quorbel.de")
expect("a support page in a reserved domain" "QUORBEL_SUPPORT_URL" "SUPPORT_URL=https://issues.example.com/quorbel")
expect("names that only hold an example domain" ""
       "HOMEPAGE=https://example.org.quorbel.de/" "UPDATE_VERSION_URL=https://notexample.org/v.txt"
       "UPDATE_DOWNLOAD_URL=https://quorbel.de/example.org/K_Quorbel.zip" "AUTHOR_EMAIL=example.org@quorbel.de"
       "AUTHOR=Example Org" "COPYRIGHT=(c) 2027 Quorbel developers")

# The warning names each field with its value, whatever the domain.
fields("UPDATE_VERSION_URL=https://example.net/v.txt" "AUTHOR=${QUORBEL_DEFAULT_AUTHOR}")
quorbel_placeholders(found)
quorbel_placeholder_warning(warning ${found})
foreach(part "QUORBEL_AUTHOR (\"Quorbel developers\")" "QUORBEL_UPDATE_VERSION_URL (\"https://example.net/v.txt\")")
  string(FIND "${warning}" "${part}" at)
  if(at LESS 0)
    message(SEND_ERROR "the warning lacks ${part}: ${warning}")
  endif()
endforeach()
if(warning MATCHES "example\\.org|;")
  message(SEND_ERROR "the warning names another domain or is a list: ${warning}")
endif()
message(STATUS "${warning}")
