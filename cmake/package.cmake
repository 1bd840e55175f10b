# Writes the release into the build folder: the zip archive laid out as the
# messenger's folder (Plugins/ the DLL, Docs/ the documents), a copy of it
# named with the version, and the SHA-256 sums of the files a release
# publishes. The version text, the list of changes and the read-me are there
# already (configure).
#
#   cmake -DDLL=... -DDOCS=a|b -DDOC_NAMES=a.txt|b.txt -DOUT=<build folder>
#         -DZIP=K_Quorbel.zip -DVERSIONED_ZIP=... -DPUBLISHED=version.txt|changelog.txt|readme.txt
#         -DSUMS=SHA256SUMS [-DPLACEHOLDERS=NAME|NAME] -P package.cmake
#
# Each of DOCS goes into Docs/ under its name in DOC_NAMES. PLACEHOLDERS names
# the publisher's fields that are still placeholders, to warn of.
# Lists are joined by "|", which no path here holds.
foreach(v DLL DOCS DOC_NAMES OUT ZIP VERSIONED_ZIP PUBLISHED SUMS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "package.cmake: ${v} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" DOCS "${DOCS}")
string(REPLACE "|" ";" DOC_NAMES "${DOC_NAMES}")
string(REPLACE "|" ";" PUBLISHED "${PUBLISHED}")

set(stage ${OUT}/package-stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/Plugins ${stage}/Docs)
get_filename_component(dll_name ${DLL} NAME)
file(COPY_FILE ${DLL} ${stage}/Plugins/${dll_name})
set(entries Plugins/${dll_name})
foreach(doc name IN ZIP_LISTS DOCS DOC_NAMES)
  file(COPY_FILE ${doc} ${stage}/Docs/${name})
  list(APPEND entries Docs/${name})
endforeach()

# Relative paths, so that the archive holds Plugins/ and Docs/ at its top.
file(REMOVE ${OUT}/${ZIP}.tmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${ZIP}.tmp --format=zip -- ${entries}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "package.cmake: the zip archive could not be written")
endif()
file(RENAME ${OUT}/${ZIP}.tmp ${OUT}/${ZIP})
file(COPY_FILE ${OUT}/${ZIP} ${OUT}/${VERSIONED_ZIP})
file(REMOVE_RECURSE ${stage})

# In the form sha256sum -c reads: the hash, two spaces, the name.
set(sums "")
foreach(name ${ZIP} ${VERSIONED_ZIP} ${PUBLISHED})
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUT}/${SUMS} "${sums}")
message(STATUS "Release in ${OUT}: ${ZIP} (${entries}), ${VERSIONED_ZIP}, ${PUBLISHED}, ${SUMS}")
if(PLACEHOLDERS)
  string(REPLACE "|" ", " PLACEHOLDERS "${PLACEHOLDERS}")
  message(WARNING "This release is for testing only: ${PLACEHOLDERS} still hold placeholders (see the "
                  "configure's warning), which the DLL, its read-me and an installed copy's updater would use.")
endif()
