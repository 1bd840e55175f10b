# The publisher's fields and their placeholders: the defaults of the cache
# variables that whoever publishes the DLL sets, and which of them still hold
# a placeholder. Included by release.cmake and by tests/cmake/placeholders_check.cmake.

# The defaults: fine for a test build, not for a release.
set(QUORBEL_DEFAULT_AUTHOR "Quorbel developers")
set(QUORBEL_DEFAULT_AUTHOR_EMAIL "quorbel@example.org")
set(QUORBEL_DEFAULT_COPYRIGHT "(c) 2026 Quorbel developers")
set(QUORBEL_DEFAULT_HOMEPAGE "https://example.org/quorbel/")
set(QUORBEL_DEFAULT_UPDATE_VERSION_URL "https://example.org/quorbel/version.txt")
set(QUORBEL_DEFAULT_UPDATE_DOWNLOAD_URL "https://example.org/quorbel/K_Quorbel.zip")
set(QUORBEL_DEFAULT_UPDATE_CHANGELOG_URL "https://example.org/quorbel/K_Quorbel-changelog.txt")
set(QUORBEL_DEFAULT_SUPPORT_URL "https://example.org/quorbel/issues/")
set(QUORBEL_PUBLISHER_FIELDS
  AUTHOR AUTHOR_EMAIL COPYRIGHT HOMEPAGE UPDATE_VERSION_URL UPDATE_DOWNLOAD_URL UPDATE_CHANGELOG_URL SUPPORT_URL)

# The domains reserved for examples (example.org, .com, .net, and the
# top-level names .example, .invalid, .test), where no release lives.
set(quorbel_reserved_domain "(^|\\.)(example\\.(org|com|net)|[^.]+\\.(example|invalid|test))$")

# quorbel_placeholders(OUT): the names (QUORBEL_HOMEPAGE, ...) of the fields
# that still hold a placeholder, in the order above: the author and the
# copyright while they are the defaults, the e-mail, the home page, the
# updater's addresses and the support address (a web address, or mailto: and
# an e-mail) while they lie in a reserved domain.
function(quorbel_placeholders out)
  set(found "")
  foreach(field IN LISTS QUORBEL_PUBLISHER_FIELDS)
    set(value "${QUORBEL_${field}}")
    set(domain "")
    if(field STREQUAL "AUTHOR_EMAIL" OR value MATCHES "^[Mm][Aa][Ii][Ll][Tt][Oo]:")
      string(REGEX REPLACE "[?].*$" "" domain "${value}")
      string(REGEX REPLACE "^.*@" "" domain "${domain}")
    elseif(field MATCHES "URL$|^HOMEPAGE$")
      string(REGEX REPLACE "^[A-Za-z]+://([^/:?#]*).*$" "\\1" domain "${value}")
      string(REGEX REPLACE "^.*@" "" domain "${domain}")
    endif()
    string(TOLOWER "${domain}" domain)
    if((field MATCHES "^(AUTHOR|COPYRIGHT)$" AND value STREQUAL "${QUORBEL_DEFAULT_${field}}") OR
       domain MATCHES "${quorbel_reserved_domain}")
      list(APPEND found QUORBEL_${field})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# quorbel_placeholder_warning(OUT NAMES...): the warning of those fields, each
# by name with its value.
function(quorbel_placeholder_warning out)
  set(fields "")
  foreach(name IN LISTS ARGN)
    list(APPEND fields "${name} (\"${${name}}\")")
  endforeach()
  string(JOIN ", " fields ${fields})
  string(CONCAT text "This build is for testing only, not for publishing: ${fields} still hold placeholders, "
         "shown in the DLL's information and its read-me (the updater's addresses also send an installed "
         "copy's updater there). Set them (see the README, Making a release).")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
