# One library per source folder; what a library may use is exactly what it links, so the
# direction of the layers (docs/architecture.md) is enforced by the build itself.

function(farbidder_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(FARBIDDER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# farbidder_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(farbidder_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(farbidder_${name} STATIC ${ARG_SOURCES})
  add_library(farbidder::${name} ALIAS farbidder_${name})
  target_include_directories(farbidder_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(farbidder_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  farbidder_warnings(farbidder_${name})
  # Bytes on the wire are never text in some encoding: every conversion must be spelled out.
  target_compile_definitions(farbidder_${name} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                                       QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# farbidder_test(<name> [GUI] SOURCES ... DEPS ...): one GoogleTest program, each case its own
# CTest test; GUI runs it inside a QApplication for widget tests.
function(farbidder_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE farbidder_testmain_gui ${ARG_DEPS})
  else()
    target_link_libraries(${name} PRIVATE farbidder_testmain ${ARG_DEPS})
  endif()
  farbidder_warnings(${name})
  # The re-entrancy guard's stacks name the functions of the test program too.
  target_link_options(${name} PRIVATE -rdynamic)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
