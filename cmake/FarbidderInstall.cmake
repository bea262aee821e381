# Installation in the XDG places, and a Debian package of it (docs/packaging.md):
#   cmake --install <build> [--prefix /usr/local]     programs, manual pages, desktop entry, icon,
#                                                     AppStream metadata, word lists, user unit
#   cpack -G DEB --config <build>/CPackConfig.cmake   farbidder_<version>_<arch>.deb
# Included after every program's target exists: a program whose target is not built (yet) is
# simply left out.

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/FarbidderRelease.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/FarbidderManPages.cmake)

foreach(program farbidder farbidder-hall farbidder-wire)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The client starts it; nobody else does.
if(TARGET farbidder-lists)
  install(TARGETS farbidder-lists RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/farbidder)
endif()

farbidder_man_page(farbidder NAME "off-site buyer's client of the fish auction clock")
farbidder_man_page(farbidder-hall NAME "the fish auction hall on one machine, for the buyer's client")
farbidder_man_page(farbidder-wire NAME "encode, decode and watch the auction network's frames")

set(_farbidder_packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${_farbidder_packaging}/farbidder.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/uisupport/resources/farbidder.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The program has its word lists built in; the installed ones come first, so that a text can be
# corrected on a machine without a new build.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/uisupport/wordlists/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/farbidder/wordlists
        FILES_MATCHING PATTERN "*.tsv")

# The software centres' entry. The id and the home page are the company's; the screenshot at
# the home page is docs/images/clock-screen.png.
set(FARBIDDER_APPSTREAM_ID "invalid.korvane.farbidder" CACHE STRING
    "AppStream component id (reverse domain name of the publisher)")
set(FARBIDDER_HOMEPAGE "https://korvane.invalid/farbidder" CACHE STRING
    "Home page of the program, where its screenshot lies too")
configure_file(${_farbidder_packaging}/farbidder.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${FARBIDDER_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${FARBIDDER_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Slave mode as a service of the user's session: share/systemd/user is on systemd's search
# path under /usr, /usr/local and ~/.local alike.
install(FILES ${_farbidder_packaging}/farbidder-slave.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/systemd/user)
install(FILES ${_farbidder_packaging}/slave.env
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Debian's documentation files: the licence in its machine-readable form and the changelog,
# gzipped as Debian wants it.
set(_farbidder_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${_farbidder_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${_farbidder_packaging}/changelog > ${_farbidder_changelog_gz}
  DEPENDS ${_farbidder_packaging}/changelog
  COMMENT "Debian changelog")
add_custom_target(farbidder_changelog ALL DEPENDS ${_farbidder_changelog_gz})
install(FILES ${_farbidder_packaging}/copyright ${_farbidder_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(FARBIDDER_PACKAGE_MAINTAINER "Korvane <farbidder@korvane.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farbidder)
set(CPACK_PACKAGE_VENDOR "${FARBIDDER_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FARBIDDER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FARBIDDER_HOMEPAGE}")
# The synopsis, then the extended description as dpkg wants it: lines of at most 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "buyer's client of the fish auction clock
Farbidder follows a clock of the fish auction hall in real time and buys
with one key: the running price, the lot on sale, the next lots, the last
transactions and the state of the line, with list pages of the catalogue
and the buyer's purchases.
.
A practice mode runs a hall of its own for training. In the hall the client
runs unattended as a slave clock (a systemd user unit is included). The
package also holds farbidder-hall, the whole auction hall on one machine,
and farbidder-wire, which encodes and decodes the network's frames.")
# The shared libraries come from dpkg-shlibdeps; what is only loaded at run time is named here:
# the browser's helper process and its resources, the SVG icon plugins, the hall's SQLite
# driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6, libqt6sql6-sqlite")
include(CPack)
