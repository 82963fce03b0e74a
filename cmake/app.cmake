# The program: corvane-desktop, the GTK backend, the page's files embedded
# brotli-compressed, and the install rules (binary, .desktop file with the
# deep-link schemes, icons).

pkg_check_modules(GTK_APP REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 x11 libnotify libsecret-1)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

# The page: Vite's build output when there is one, else a placeholder page.
set(CORVANE_UI_DIST "${CMAKE_SOURCE_DIR}/ui/dist" CACHE PATH "The page's build output to embed")
if(EXISTS "${CORVANE_UI_DIST}/index.html")
  set(_corvane_assets_dir "${CORVANE_UI_DIST}")
else()
  message(STATUS "No page build in ${CORVANE_UI_DIST}: embedding the placeholder page")
  set(_corvane_assets_dir "${CMAKE_SOURCE_DIR}/cmake/placeholder")
endif()
# Re-globbed at every build, so a new page build is picked up.
file(GLOB_RECURSE _corvane_asset_files CONFIGURE_DEPENDS "${_corvane_assets_dir}/*")
file(GLOB_RECURSE _corvane_dist_probe CONFIGURE_DEPENDS "${CORVANE_UI_DIST}/index.html")

add_executable(corvane-embed-assets cmake/embed_assets.cpp)
target_link_libraries(corvane-embed-assets PRIVATE PkgConfig::BROTLI)

set(_corvane_assets_cpp "${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp")
set(_corvane_assets_bin "${CMAKE_BINARY_DIR}/generated/embedded_assets.bin")
add_custom_command(
  OUTPUT "${_corvane_assets_cpp}" "${_corvane_assets_bin}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND corvane-embed-assets "${_corvane_assets_dir}" "${_corvane_assets_cpp}" "${_corvane_assets_bin}"
  DEPENDS corvane-embed-assets ${_corvane_asset_files}
  COMMENT "Embedding the page from ${_corvane_assets_dir}"
  VERBATIM)
set_source_files_properties("${_corvane_assets_cpp}" PROPERTIES OBJECT_DEPENDS "${_corvane_assets_bin}")

file(GLOB CORVANE_GTK_SOURCES CONFIGURE_DEPENDS src/platform/gtk/*.cpp)
add_executable(corvane-desktop src/main/main.cpp ${CORVANE_GTK_SOURCES} "${_corvane_assets_cpp}")
target_link_libraries(corvane-desktop PRIVATE corvane_core PkgConfig::GTK_APP PkgConfig::BROTLI)

# Install: the program, its .desktop file (the handler of corvane:// and
# brindlefox:// links) and the icons in the hicolor theme.
include(GNUInstallDirs)
set(CORVANE_APP_ID "com.corvane.desktop")
install(TARGETS corvane-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Written at install time, so Exec names the program where it is installed
# (also with `cmake --install --prefix`).
install(CODE "
  set(CORVANE_APP_ID ${CORVANE_APP_ID})
  set(CORVANE_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvane-desktop\")
  set(_desktop \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${CORVANE_APP_ID}.desktop\")
  message(STATUS \"Installing: \${_desktop}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/corvane-desktop.desktop.in\" \"\${_desktop}\" @ONLY)")
install(FILES icons/32x32.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME ${CORVANE_APP_ID}.png)
install(FILES icons/128x128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME ${CORVANE_APP_ID}.png)
install(FILES icons/128x128@2x.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${CORVANE_APP_ID}.png)
install(FILES icons/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps RENAME ${CORVANE_APP_ID}.png)
# Refresh the desktop's caches so the schemes and icons take effect at once
# (skipped quietly where the tools are missing or DESTDIR stages the install).
install(CODE "
  if(NOT DEFINED ENV{DESTDIR} OR \"\$ENV{DESTDIR}\" STREQUAL \"\")
    execute_process(COMMAND update-desktop-database \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
                    OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND gtk-update-icon-cache -f -t \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\"
                    OUTPUT_QUIET ERROR_QUIET)
  endif()")
