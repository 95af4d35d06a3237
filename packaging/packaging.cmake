# What `cmake --install` puts where, and the Debian package made from it with CPack.
#
# Two layouts. The default one (under any prefix, ~/.local in the README): bin/zader,
# the launcher that runs the game in the player's data directory; bin/zader-sim, and
# bin/zader-board where it is built (ZADER_BOARD); libexec/zader/zader, the game;
# share/zader/, the data files; the man pages, the desktop entry and its icon. With
# ZADER_DEBIAN_LAYOUT, as Debian lays out a game under /usr: games/zader,
# games/zader-sim and games/zader-board, libexec/zader/zader, share/games/zader/, and
# the package's own files: the copyright and the changelog. The launcher finds the
# data by the name of its own folder, so it is the same file in both.
#
# scripts/release.sh configures a build folder of its own with ZADER_DEBIAN_LAYOUT,
# Debian's hardening flags and ZADER_MAINTAINER, and runs cpack there.

option(ZADER_DEBIAN_LAYOUT "Install as the Debian package does (/usr/games ...)" OFF)
set(ZADER_MAINTAINER "" CACHE STRING
    "The package's maintainer, \"Name <address>\" (default: git's user.name and user.email)")

include(GNUInstallDirs)
if(ZADER_DEBIAN_LAYOUT)
  set(zader_bin_dir games)
  set(zader_data_dir share/games/zader)
  set(zader_man_dir share/man)
else()
  set(zader_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(zader_data_dir ${CMAKE_INSTALL_DATADIR}/zader)
  set(zader_man_dir ${CMAKE_INSTALL_MANDIR})
endif()
set(zader_game_dir ${CMAKE_INSTALL_LIBEXECDIR}/zader)

# Directories made along the way get rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zader RUNTIME DESTINATION ${zader_game_dir})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/zader-installed.sh DESTINATION ${zader_bin_dir}
        RENAME zader)
install(TARGETS zader-sim RUNTIME DESTINATION ${zader_bin_dir})
# The Hall of fame server, where it is built (ZADER_BOARD, Linux): beside zader-sim,
# which it runs for its proofs.
set(zader_programs "${zader_game_dir}/zader" "${zader_bin_dir}/zader-sim")
set(zader_man_sources zader.6 zader-sim.6)
if(ZADER_BOARD AND NOT WIN32)
  install(TARGETS zader-board RUNTIME DESTINATION ${zader_bin_dir})
  list(APPEND zader_programs "${zader_bin_dir}/zader-board")
  list(APPEND zader_man_sources zader-board.6)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/Colision.tbl ${PROJECT_SOURCE_DIR}/data/zaderdata
        DESTINATION ${zader_data_dir})
install(FILES ${PROJECT_SOURCE_DIR}/desktop/zader.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/zader.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A stripped install (cmake --install --strip, and the package) also drops the
# compiler's .comment and .note sections, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${zader_programs})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# The man pages, compressed as Debian wants them (gzip -9n: no name, no time stamp, so
# the same bytes every time).
set(zader_docs ${PROJECT_BINARY_DIR}/packaging)
set(man_pages)
foreach(page ${zader_man_sources})
  add_custom_command(OUTPUT ${zader_docs}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zader_docs}
    COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${PROJECT_SOURCE_DIR}/docs/man/${page}
            ${zader_docs}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
    VERBATIM)
  list(APPEND man_pages ${zader_docs}/${page}.gz)
endforeach()
add_custom_target(zader_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${zader_man_dir}/man6)

if(NOT ZADER_DEBIAN_LAYOUT)
  return()
endif()

# ---- The Debian package.

if(NOT ZADER_MAINTAINER)
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_name
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_email
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_name AND git_email)
      set(ZADER_MAINTAINER "${git_name} <${git_email}>" CACHE STRING "" FORCE)
    endif()
  endif()
endif()
if(NOT ZADER_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "The package needs a maintainer: -DZADER_MAINTAINER=\"Name <address>\" "
                      "(or git's user.name and user.email); got \"${ZADER_MAINTAINER}\"")
endif()

# The DEP-5 copyright file from LICENSE, and Debian's changelog from CHANGELOG.md.
add_custom_command(OUTPUT ${zader_docs}/copyright ${zader_docs}/changelog.gz
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/debian_files.sh ${PROJECT_SOURCE_DIR} ${zader_docs}
          ${ZADER_MAINTAINER}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian_files.sh ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  VERBATIM)
add_custom_target(zader_debian_files ALL
                  DEPENDS ${zader_docs}/copyright ${zader_docs}/changelog.gz)
install(FILES ${zader_docs}/copyright ${zader_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zader)

# The project has no public address yet, so the package names no homepage. lintian
# asks for one only of a source package (no-homepage-field), never of a .deb like this
# one, so there is nothing to override: an override it never uses is itself a tag.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZADER_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "line-drawn arcade shooter with boulders and a saucer")
# The long description's lines as they stand in the control file (CPack indents them).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A single-player arcade shooter of the DOS era, drawn in straight lines on a"
  "black screen and played frame by frame as it was. You steer a small ship in a"
  "field whose edges wrap around, turn, thrust, jump through hyperspace and shoot"
  "at drifting boulders, which break into smaller ones; now and then a saucer"
  "crosses the field and shoots back. The sound is the PC speaker's square wave."
  ""
  "The package holds the game in an SDL2 window (zader) and zader-sim, the same"
  "game on a headless machine driven by a script, which also replays the"
  "window's records. zader-board is the Hall of fame server: it takes the"
  "records players send, proves each by replaying it through zader-sim, ranks"
  "the proved games and can serve the browser version of the game beside them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)
include(CPack)
