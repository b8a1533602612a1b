# Fills the files of the package that carry the version: the AppStream
# metainfo and the Debian changelog. Run as a script on every build:
#   cmake -DVERSION_HEADER=<zindrel_version.h> -DSOURCE_DIR=<repo>
#         -DOUTPUT_DIR=<dir> -DSCREENSHOT_URL=<url> -DMAINTAINER=<name> -P ZindrelPackageFiles.cmake
# Files are rewritten only when their content changes.

file(STRINGS "${VERSION_HEADER}" bannerLine REGEX "ZINDREL_VERSION_BANNER")
file(STRINGS "${VERSION_HEADER}" stampLine REGEX "ZINDREL_BUILD_STAMP")
if(NOT bannerLine MATCHES "\"ZINDREL ([^ \"]+) ")
    message(FATAL_ERROR "No version banner in ${VERSION_HEADER}")
endif()
set(ZINDREL_VERSION "${CMAKE_MATCH_1}")
string(REGEX MATCH "\"([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])" stamp "${stampLine}")
set(ZINDREL_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
set(ZINDREL_SCREENSHOT_URL "${SCREENSHOT_URL}")

configure_file("${SOURCE_DIR}/packaging/io.github.zindrel.Zindrel.metainfo.xml.in"
    "${OUTPUT_DIR}/io.github.zindrel.Zindrel.metainfo.xml" @ONLY)

# dpkg wants an RFC 5322 date.
string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "zindrel (${ZINDREL_VERSION}) unstable; urgency=medium

  * Built from the source history at ${ZINDREL_VERSION}.

 -- ${MAINTAINER}  ${changelogDate}
")
set(changelogText "${OUTPUT_DIR}/changelog.Debian")
set(oldChangelog "")
if(EXISTS "${changelogText}")
    file(READ "${changelogText}" oldChangelog)
endif()
# The date alone must not rewrite it on every build.
string(REGEX REPLACE "  [A-Z][a-z][a-z], [^\n]*\n$" "" oldHead "${oldChangelog}")
string(REGEX REPLACE "  [A-Z][a-z][a-z], [^\n]*\n$" "" newHead "${changelog}")
if(NOT oldHead STREQUAL newHead OR NOT EXISTS "${changelogText}.gz")
    file(WRITE "${changelogText}" "${changelog}")
    execute_process(COMMAND gzip -9nkf "${changelogText}" RESULT_VARIABLE gzipResult)
    if(NOT gzipResult EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${changelogText}")
    endif()
endif()
