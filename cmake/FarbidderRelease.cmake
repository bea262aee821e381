# The release: packaging/changelog's newest entry must be the project's version, and its date is
# the release date of the AppStream metadata and of the manual pages.
#   FARBIDDER_RELEASE_DATE   2026-12-13
#   FARBIDDER_RELEASE_EPOCH  seconds since 1970 (SOURCE_DATE_EPOCH of what is made from it)

set(_farbidder_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_farbidder_changelog})
file(STRINGS ${_farbidder_changelog} _farbidder_entry_head LIMIT_COUNT 1)
if(NOT _farbidder_entry_head MATCHES "^farbidder \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR
          "packaging/changelog's newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
file(STRINGS ${_farbidder_changelog} _farbidder_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _farbidder_trailer MATCHES ">  (.+)$")
  message(FATAL_ERROR "packaging/changelog: the newest entry has no date")
endif()
execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE FARBIDDER_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "@${FARBIDDER_RELEASE_EPOCH}" +%Y-%m-%d
                OUTPUT_VARIABLE FARBIDDER_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
