# make install, beyond the hack itself (saver.cmake): the desktop entry of the window of its own,
# the entry through which MATE's and Xfce's screen savers list the hack (it gives them the program
# to run on their window), the application's icon, and the manual page.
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

# poromeki_desktop_exec(OUT PATH): an absolute program path as the first word of a desktop entry's
# Exec key (the rule the settings window's autostart entry follows): in double quotes, with ", `,
# $ and \ escaped, when it holds a reserved character; % doubled, and then run through env(1),
# since GLib's loader looks for the program under the word as written; the key file's own escape
# of \ last. poromeki_desktop_string(OUT TEXT): a plain string value (TryExec).
function(poromeki_desktop_string out text)
  string(REPLACE "\\" "\\\\" value "${text}")
  string(REGEX REPLACE "^ " "\\\\s" value "${value}")
  string(REGEX REPLACE " $" "\\\\s" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
function(poromeki_desktop_exec out path)
  if(path MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot run a program whose path holds a control character: ${path}")
  endif()
  set(word "${path}")
  if(word MATCHES "[ \"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" word "${word}")
    set(word "\"${word}\"")
  endif()
  if(word MATCHES "%")
    string(REPLACE "%" "%%" word "${word}")
    set(word "env ${word}")
  endif()
  string(REPLACE "\\" "\\\\" word "${word}")
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# The desktop entry for a window of its own (with the settings window as its action), which runs
# the program on the path by its installed path, so that it runs where the prefix's bin is not on
# the session's PATH.
poromeki_desktop_exec(POROMEKI_EXEC "${CMAKE_INSTALL_FULL_BINDIR}/poromeki")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/io.github.poromeki.Poromeki.desktop.in
               ${POROMEKI_GEN_DIR}/applications/${POROMEKI_APP_ID}.desktop @ONLY)
install(FILES ${POROMEKI_GEN_DIR}/applications/${POROMEKI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(POROMEKI_HACK "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/poromeki")
poromeki_desktop_exec(POROMEKI_HACK_EXEC "${POROMEKI_HACK}")
poromeki_desktop_string(POROMEKI_HACK_TRY_EXEC "${POROMEKI_HACK}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/poromeki-screensaver.desktop.in
               ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop @ONLY)
install(FILES ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/poromeki.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
