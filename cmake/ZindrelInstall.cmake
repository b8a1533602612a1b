# Install rules and the Debian package; the directories are set in
# ZindrelInstallDirs.cmake.

set(ZINDREL_APP_ID io.github.zindrel.Zindrel)
set(ZINDREL_MAINTAINER "The zindrel developers <zindrel@example.org>"
    CACHE STRING "Maintainer named in the package")
set(ZINDREL_SCREENSHOT_URL
    "https://raw.githubusercontent.com/zindrel/zindrel/main/docs/screenshot.png"
    CACHE STRING "Where software centres fetch the screenshot from")
option(ZINDREL_SYSTEM_FONT
    "Install data/zindrel.ttf as a link to the system's DejaVu Sans Bold instead of a copy" OFF)

set(ZINDREL_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)

# Desktop icons, drawn like the window icon.
set(ZINDREL_ICON_SIZES 16 32 48 64 128 256)
set(ZINDREL_ICON_FILES)
foreach(size IN LISTS ZINDREL_ICON_SIZES)
    list(APPEND ZINDREL_ICON_FILES ${ZINDREL_PACKAGE_DIR}/icons/icon_${size}.png)
endforeach()
add_custom_command(OUTPUT ${ZINDREL_ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZINDREL_PACKAGE_DIR}/icons
    COMMAND zindrel_assetgen --icons ${ZINDREL_PACKAGE_DIR}/icons
    DEPENDS zindrel_assetgen
    COMMENT "Drawing the desktop icons"
    VERBATIM)

add_custom_command(OUTPUT ${ZINDREL_PACKAGE_DIR}/zindrel.6.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZINDREL_PACKAGE_DIR}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/zindrel.6 > ${ZINDREL_PACKAGE_DIR}/zindrel.6.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/zindrel.6
    COMMENT "Compressing the man page")

# The metainfo and changelog carry the version, which can change on any build.
add_custom_target(zindrel_package_files ALL
    COMMAND ${CMAKE_COMMAND} -DVERSION_HEADER=${CMAKE_BINARY_DIR}/generated/zindrel_version.h
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${ZINDREL_PACKAGE_DIR}
        "-DSCREENSHOT_URL=${ZINDREL_SCREENSHOT_URL}" "-DMAINTAINER=${ZINDREL_MAINTAINER}"
        -P ${PROJECT_SOURCE_DIR}/cmake/ZindrelPackageFiles.cmake
    DEPENDS ${ZINDREL_ICON_FILES} ${ZINDREL_PACKAGE_DIR}/zindrel.6.gz
    COMMENT "Filling the version into the package files"
    VERBATIM)
add_dependencies(zindrel_package_files zindrel_version)

install(TARGETS zindrel.bin RUNTIME DESTINATION ${ZINDREL_INSTALL_BINDIR})
# The build tree's program keeps its name; installed it is plain `zindrel`.
install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZINDREL_INSTALL_BINDIR}\")
    file(RENAME \"\${bindir}/zindrel.bin\" \"\${bindir}/zindrel\")
")

install(FILES ${ZINDREL_GENERATED_DATA} ${ZINDREL_DATA_DIR}/ai.lua
    DESTINATION ${ZINDREL_INSTALL_DATADIR})
if(ZINDREL_SYSTEM_FONT)
    # Relative, as Debian wants links inside /usr; the font is the package's
    # dependency fonts-dejavu-core, so it sits at the same place under the prefix.
    file(RELATIVE_PATH fontLink /usr/${ZINDREL_INSTALL_DATADIR} ${ZINDREL_FONT_SOURCE})
    install(CODE "
        file(CREATE_LINK \"${fontLink}\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZINDREL_INSTALL_DATADIR}/zindrel.ttf\"
            SYMBOLIC)
    ")
else()
    install(FILES ${ZINDREL_DATA_DIR}/zindrel.ttf DESTINATION ${ZINDREL_INSTALL_DATADIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZINDREL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${ZINDREL_PACKAGE_DIR}/${ZINDREL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size IN LISTS ZINDREL_ICON_SIZES)
    install(FILES ${ZINDREL_PACKAGE_DIR}/icons/icon_${size}.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${ZINDREL_APP_ID}.png)
endforeach()
install(FILES ${ZINDREL_PACKAGE_DIR}/zindrel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${ZINDREL_PACKAGE_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zindrel-server.service
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# tools/package.sh: cpack -G DEB in a build configured for /usr.
set(CPACK_PACKAGE_NAME zindrel)
set(CPACK_PACKAGE_VENDOR "The zindrel developers")
set(CPACK_PACKAGE_CONTACT "${ZINDREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arena game for up to four ants with bombs")
set(CPACK_PACKAGE_DESCRIPTION
    "Four ants on a board of 30 by 22 cells lay bombs that burst in a cross,
burn bricks, pick up power-ups and try to be the last one standing. Play
locally against computer players written in Lua, with friends on gamepads,
or over the network with up to four people; a server can also run without
a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZINDREL_SYSTEM_FONT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_FILE_NAME zindrel)
# The version is the banner's, known only once the program is built.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/ZindrelCPackVersion.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/ZindrelCPackVersion.cmake "
file(STRINGS \"${CMAKE_BINARY_DIR}/generated/zindrel_version.h\" bannerLine
    REGEX \"ZINDREL_VERSION_BANNER\")
string(REGEX MATCH \"ZINDREL ([^ \\\"]+) \" unused \"\${bannerLine}\")
set(CPACK_PACKAGE_VERSION \"\${CMAKE_MATCH_1}\")
set(CPACK_DEBIAN_PACKAGE_VERSION \"\${CMAKE_MATCH_1}\")
")
set(CPACK_GENERATOR DEB)
include(CPack)
