# The Layers test: cmake -DSOURCE_DIR=<project> -DLAYERS=<build>/farbidder-layers.txt -P this.
# Linking keeps the direction of the layers for what a library calls; this keeps it for what a
# file includes: a file of a folder of src/ includes headers only of its own folder and of the
# folders whose libraries the targets of its folder link (directly or not). Prints each folder
# with the folders it may reach, then every include that breaks the rule.

cmake_policy(VERSION 3.25)

file(STRINGS ${LAYERS} lines)
set(broken "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${line}")
  set(folder ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" reached)
  message("${folder} -> ${reached}")
  string(REPLACE " " ";" allowed "${reached}")
  list(APPEND allowed ${folder})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
      if(NOT EXISTS ${SOURCE_DIR}/src/${header})
        continue() # generated, or beside the file
      endif()
      get_filename_component(dir src/${header} DIRECTORY)
      if(NOT dir IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND broken "${name} includes ${header}, but ${folder} does not link ${dir}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  list(JOIN broken "\n  " broken)
  message(FATAL_ERROR "Includes against the layers (docs/architecture.md):\n  ${broken}")
endif()
