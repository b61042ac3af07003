# Installing Quillon and packaging it for Debian.
#
#   cmake --install build [--prefix DIR]     (DIR: /usr/local unless told)
#   cd build && cpack -G DEB                  (quillon_<version>_<arch>.deb)
#
# The program finds its shipped pages and music in share/quillon/shipped
# beside its bin/ folder; a build folder has the same files in
# share/quillon/shipped beside the program, so that the program run from
# there behaves as an installed one. They are a folder of their own because
# with the prefix ~/.local, share/quillon is also the per-user folder the
# game plays in: installing again must never write over a child's page.

set(quillon_version 1.0)

file(GLOB quillon_shipped CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/pages/*.qpg)
list(APPEND quillon_shipped ${CMAKE_SOURCE_DIR}/resources/music/quillon.mid)

set(quillon_build_shipped "")
foreach(file ${quillon_shipped})
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_BINARY_DIR}/share/quillon/shipped/${name})
  add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy} DEPENDS ${file})
  list(APPEND quillon_build_shipped ${copy})
endforeach()
add_custom_target(quillon_shipped_files DEPENDS ${quillon_build_shipped})
add_dependencies(quillon quillon_shipped_files)

install(TARGETS quillon RUNTIME DESTINATION bin)
install(FILES ${quillon_shipped} DESTINATION share/quillon/shipped)
# The menu entry names the program by its full path: a prefix's bin/ (such as
# ~/.local/bin) need not be on the desktop session's PATH.
install(CODE "set(quillon_desktop_entry ${CMAKE_SOURCE_DIR}/packaging/quillon.desktop)")
install(CODE [[
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/quillon.desktop")
  message(STATUS "Installing: ${entry}")
  file(READ "${quillon_desktop_entry}" text)
  string(REPLACE "\nExec=quillon\n" "\nExec=${CMAKE_INSTALL_PREFIX}/bin/quillon\n" text "${text}")
  file(WRITE "${entry}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
]])
install(FILES ${CMAKE_SOURCE_DIR}/packaging/example.quillon.Quillon.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillon.6 DESTINATION share/man/man6)

set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${quillon_version})
set(CPACK_PACKAGE_VENDOR "Brightleaf Toy Studio")
set(CPACK_PACKAGE_CONTACT "Brightleaf Toy Studio <support@quillon.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colouring book for young children")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen colouring book for young children: big picture buttons, 224 colours,
six pages that keep their colours, printing, sounds and a tune.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillon.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: the synthesizer's and the printing system's
# libraries (opened when the music starts and when printing needs it), a
# General MIDI SoundFont for the music and the fonts the game's texts are drawn in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfluidsynth3, libcups2, timgm6mb-soundfont | fluid-soundfont-gm, fonts-liberation")
# Printing to paper needs a CUPS server; the larger SoundFont sounds better.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, fluid-soundfont-gm")
include(CPack)
