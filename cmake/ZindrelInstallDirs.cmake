# Where an install puts the game. Debian keeps games apart: the program in
# <prefix>/games, its data in <prefix>/share/games/zindrel. The program finds
# its data relative to itself first, so a moved install still works.
include(GNUInstallDirs)
set(ZINDREL_INSTALL_BINDIR games CACHE STRING "Program directory, relative to the prefix")
set(ZINDREL_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/zindrel
    CACHE STRING "Data directory, relative to the prefix")
set(ZINDREL_INSTALL_FULL_DATADIR ${CMAKE_INSTALL_PREFIX}/${ZINDREL_INSTALL_DATADIR})
