# Version items of our programs: every executable that calls farbidder_version_items() carries
# its version texts in an ELF note (owner "Farbidder", type 1, section .note.farbidder.version),
# so the program can show its own version and any program file of ours can be read by another
# (support/versionitems.h). `readelf -n <program>` shows the note too.
#
# farbidder_version_items(<target> [DESCRIPTION text] [COMMENTS text] [TRADEMARKS text]
#                         [LANGUAGE bcp47-tag])
# FileVersion and ProductVersion are the project version; items left out are absent from the
# note (readers then report them as "LEEG").

set(FARBIDDER_COMPANY_NAME "Korvane" CACHE STRING "CompanyName version item of our programs")
set(FARBIDDER_COPYRIGHT "Copyright (C) Korvane" CACHE STRING
    "LegalCopyright version item of our programs")
set(_farbidder_version_template ${CMAKE_CURRENT_LIST_DIR}/versionnote.cpp.in)

function(_farbidder_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(farbidder_version_items target)
  cmake_parse_arguments(ARG "" "DESCRIPTION;COMMENTS;TRADEMARKS;LANGUAGE" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "${target}")
  endif()
  if(NOT ARG_LANGUAGE)
    set(ARG_LANGUAGE "fr-FR")
  endif()
  set(items
      Translation "${ARG_LANGUAGE}"
      FileVersion "${PROJECT_VERSION}"
      FileDescription "${ARG_DESCRIPTION}"
      LegalCopyright "${FARBIDDER_COPYRIGHT}")
  if(ARG_COMMENTS)
    list(APPEND items Comments "${ARG_COMMENTS}")
  endif()
  list(APPEND items CompanyName "${FARBIDDER_COMPANY_NAME}" InternalName "${target}")
  if(ARG_TRADEMARKS)
    list(APPEND items LegalTrademarks "${ARG_TRADEMARKS}")
  endif()
  list(APPEND items OriginalFilename "$<TARGET_FILE_NAME:${target}>" ProductName "Farbidder"
       ProductVersion "${PROJECT_VERSION}")

  # One C string per text, NUL-separated; adjacent literals keep "\0" from running into digits.
  set(FARBIDDER_VERSION_TEXTS "")
  foreach(text IN LISTS items)
    _farbidder_c_string(literal "${text}")
    if(FARBIDDER_VERSION_TEXTS)
      string(APPEND FARBIDDER_VERSION_TEXTS " \"\\0\" ")
    endif()
    string(APPEND FARBIDDER_VERSION_TEXTS "${literal}")
  endforeach()
  set(FARBIDDER_VERSION_TARGET "${target}")

  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_versionnote.cpp.in)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_versionnote.cpp)
  configure_file(${_farbidder_version_template} ${configured} @ONLY)
  file(GENERATE OUTPUT ${generated} INPUT ${configured} TARGET ${target})
  target_sources(${target} PRIVATE ${generated})
endfunction()
