# Installing Quillon:
#
#   cmake --install build [--prefix DIR]     (DIR: /usr/local unless told)
#
# The Debian package (debian/) installs the same way, with the program in
# games/ instead of bin/ (-DCMAKE_INSTALL_BINDIR=games).
#
# The program finds its shipped pages and music in share/quillon/shipped
# beside its bin/ folder; a build folder has the same files in
# share/quillon/shipped beside the program, so that the program run from
# there behaves as an installed one. They are a folder of their own because
# with the prefix ~/.local, share/quillon is also the per-user folder the
# game plays in: installing again must never write over a child's page.

include(GNUInstallDirs)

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

# The version in the manual page and the metainfo's release.
configure_file(${CMAKE_SOURCE_DIR}/packaging/quillon.6.in ${CMAKE_BINARY_DIR}/packaging/quillon.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/example.quillon.Quillon.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/example.quillon.Quillon.metainfo.xml @ONLY)

# The pages' picture for the desktop: an image loader module for GDK-Pixbuf,
# in the folder the library looks in under the prefix.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_get_variable(gdk_pixbuf_binary_version gdk-pixbuf-2.0 gdk_pixbuf_binary_version)
set(quillon_pixbuf_loaders ${CMAKE_INSTALL_LIBDIR}/gdk-pixbuf-2.0/${gdk_pixbuf_binary_version}/loaders)
add_library(pixbufloader-quillon MODULE ${CMAKE_SOURCE_DIR}/packaging/pixbuf/pixbuf_loader.cpp
            ${CMAKE_SOURCE_DIR}/packaging/pixbuf/page_image.cpp)
target_include_directories(pixbufloader-quillon PRIVATE ${CMAKE_SOURCE_DIR}/packaging)
target_link_libraries(pixbufloader-quillon PRIVATE PkgConfig::GDK_PIXBUF)
set_target_properties(pixbufloader-quillon PROPERTIES CXX_VISIBILITY_PRESET hidden
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
# It runs inside other programs, which a sanitizer's runtime cannot join:
# a sanitizer build makes it as any other (its reader is fuzzed instead).
if(QUILLON_SANITIZE)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options pixbufloader-quillon ${property})
    list(FILTER options EXCLUDE REGEX "sanitize")
    set_target_properties(pixbufloader-quillon PROPERTIES ${property} "${options}")
  endforeach()
endif()

# What an install takes from the build; the package builds only this.
add_custom_target(quillon_installed DEPENDS quillon pixbufloader-quillon)

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quillon_shipped} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillon/shipped)
# The menu entry names the program by its full path: a prefix's bin/ (such as
# ~/.local/bin) need not be on the desktop session's PATH.
install(CODE "set(quillon_desktop_entry ${CMAKE_SOURCE_DIR}/packaging/quillon.desktop)
              set(quillon_bindir ${CMAKE_INSTALL_BINDIR})
              set(quillon_datadir ${CMAKE_INSTALL_DATADIR})")
install(CODE [[
  cmake_path(ABSOLUTE_PATH quillon_bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  cmake_path(ABSOLUTE_PATH quillon_datadir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  set(entry "$ENV{DESTDIR}${quillon_datadir}/applications/quillon.desktop")
  message(STATUS "Installing: ${entry}")
  file(READ "${quillon_desktop_entry}" text)
  string(REPLACE "\nExec=quillon\n" "\nExec=${quillon_bindir}/quillon\n" text "${text}")
  file(WRITE "${entry}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
]])
install(FILES ${CMAKE_BINARY_DIR}/packaging/example.quillon.Quillon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quillon.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The pages' file type (share/mime/packages) and the thumbnailer that
# makes their pictures with the loader above.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillon.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillon.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(TARGETS pixbufloader-quillon LIBRARY DESTINATION ${quillon_pixbuf_loaders})
