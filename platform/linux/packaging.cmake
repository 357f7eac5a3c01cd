# make install, beyond the hack itself (saver.cmake): the entry through which MATE's and Xfce's
# screen savers list the hack (it gives them the program to run on their window), the
# application's icon, and the manual page.
include(GNUInstallDirs)

# The application's id (saver/app_id.h): the desktop entry's and the icon's name.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/saver/app_id.h app_id_line REGEX "kAppId = ")
string(REGEX REPLACE ".*kAppId = \"([^\"]+)\".*" "\\1" POROMEKI_APP_ID "${app_id_line}")

# The icon in the hicolor theme, made from the mascot's icon image: PNGs at the theme's usual
# sizes and an SVG.
set(icons_dir ${POROMEKI_GEN_DIR}/icons)
set(icon_files ${icons_dir}/hicolor/scalable/apps/${POROMEKI_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_files ${icons_dir}/hicolor/${size}x${size}/apps/${POROMEKI_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND poromeki-icons ${PROJECT_SOURCE_DIR}/resources/sprites ${icons_dir} ${POROMEKI_APP_ID}
  DEPENDS poromeki-icons ${PROJECT_SOURCE_DIR}/resources/sprites/icon.txt
          ${PROJECT_SOURCE_DIR}/resources/sprites/palette.txt
  COMMENT "Making the application icon")
add_custom_target(poromeki_app_icon ALL DEPENDS ${icon_files})
install(DIRECTORY ${icons_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
set(POROMEKI_HACK "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/poromeki")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/poromeki-screensaver.desktop.in
               ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop @ONLY)
install(FILES ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/poromeki.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
