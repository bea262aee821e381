# Installs the build into a fresh folder and checks that every program and file lands in its XDG
# place. Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DPROGRAMS="a;b" [-DMAN_PAGES=ON]
#                      -DAPPSTREAM_ID=... -P installlayout.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    share/applications/farbidder.desktop
    share/icons/hicolor/scalable/apps/farbidder.svg
    share/farbidder/wordlists/frm_startup.tsv
    share/farbidder/wordlists/frm_connect.tsv
    share/farbidder/wordlists/frm_web.tsv
    share/farbidder/wordlists/about_box.tsv
    share/metainfo/${APPSTREAM_ID}.metainfo.xml
    share/systemd/user/farbidder-slave.service
    share/doc/farbidder/copyright
    share/doc/farbidder/changelog.gz
    share/doc/farbidder/examples/slave.env)
foreach(program IN LISTS PROGRAMS)
  list(APPEND expected bin/${program})
  if(MAN_PAGES)
    list(APPEND expected share/man/man1/${program}.1.gz)
  endif()
endforeach()
# The client finds its list pages' program there (../libexec/farbidder from its own folder).
if("farbidder" IN_LIST PROGRAMS)
  list(APPEND expected libexec/farbidder/farbidder-lists)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The desktop entry starts the client by the name it is installed under, with our icon.
file(STRINGS ${PREFIX}/share/applications/farbidder.desktop entry)
foreach(line "Exec=farbidder" "Icon=farbidder" "Type=Application" "Exec=farbidder --practice")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
