# Installation in the XDG places, and a Debian package of it:
#   cmake --install <build> [--prefix /usr/local]     the programs, desktop entry, icon, word lists
#   cpack -G DEB --config <build>/CPackConfig.cmake   farbidder_<version>_<arch>.deb
# Included after every program's target exists: a program whose target is not built (yet) is
# simply left out.

include(GNUInstallDirs)

foreach(program farbidder farbidder-hall farbidder-wire)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The client starts it; nobody else does.
if(TARGET farbidder-lists)
  install(TARGETS farbidder-lists RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/farbidder)
endif()

set(_farbidder_app_dir ${PROJECT_SOURCE_DIR}/src/app)
install(FILES ${_farbidder_app_dir}/resources/farbidder.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_farbidder_app_dir}/resources/farbidder.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The program has its word lists built in; the installed ones come first, so that a text can be
# corrected on a machine without a new build.
install(DIRECTORY ${_farbidder_app_dir}/wordlists/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/farbidder/wordlists
        FILES_MATCHING PATTERN "*.tsv")

set(FARBIDDER_PACKAGE_MAINTAINER "Korvane <farbidder@korvane.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farbidder)
set(CPACK_PACKAGE_VENDOR "${FARBIDDER_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Off-site buyer's client of the fish auction clock")
set(CPACK_PACKAGE_DESCRIPTION
    "Follows a clock of the fish auction hall in real time and buys with the buy key; with the \
hall simulator (farbidder-hall) and the wire tool (farbidder-wire).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FARBIDDER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The shared libraries come from dpkg-shlibdeps; what is only loaded at run time is named here:
# the browser's helper process, the SVG icon plugins and the hall's SQLite driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6, libqt6sql6-sqlite")
include(CPack)
