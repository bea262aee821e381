# Manual pages of the installed programs, made by help2man from each program's own --help and
# --version (which need no display) and a hand-written part in packaging/man/<program>.h2m, so
# the options are never kept twice. Each page is gzipped as Debian installs them.
#
# farbidder_man_page(<program> NAME "one line")

option(FARBIDDER_MAN_PAGES "Make and install the programs' manual pages (needs help2man)" ON)
if(FARBIDDER_MAN_PAGES)
  find_program(FARBIDDER_HELP2MAN help2man REQUIRED)
  find_program(FARBIDDER_GZIP gzip REQUIRED)
  add_custom_target(farbidder_man_pages ALL)
endif()

function(farbidder_man_page program)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(NOT FARBIDDER_MAN_PAGES OR NOT TARGET ${program})
    return()
  endif()
  set(include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  # The page's date is the release's, so a rebuild makes the same page.
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${FARBIDDER_RELEASE_EPOCH}
            ${FARBIDDER_HELP2MAN} --no-info --section=1 "--name=${ARG_NAME}"
            --include=${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${FARBIDDER_GZIP} -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  add_custom_target(${program}_man_page DEPENDS ${page}.gz)
  add_dependencies(farbidder_man_pages ${program}_man_page)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
