# poromeki: the Linux saver (an XScreenSaver hack, also in a window of its own; on Wayland an
# overlay per output), its testable pieces, and its installation beside XScreenSaver's other hacks.
find_package(X11 REQUIRED)

# The pieces that need no display: command line, pixel formats, the loop's rules.
add_library(poromeki_x11_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/x11_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format.cpp)
target_include_directories(poromeki_x11_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_x11_logic PUBLIC poromeki_core)

# The run both window systems share: settings, frames, timer, music, closing rules, the loop.
add_library(poromeki_saver_run STATIC ${CMAKE_CURRENT_LIST_DIR}/saver_run.cpp)
target_link_libraries(poromeki_saver_run PUBLIC poromeki_x11_logic poromeki_settings_linux
                      poromeki_music_linux poromeki_text_linux)

add_executable(poromeki
  ${CMAKE_CURRENT_LIST_DIR}/main_x11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_sprite_source.cpp)
target_compile_definitions(poromeki PRIVATE "POROMEKI_VERSION=\"${PROJECT_VERSION}\"")
target_link_libraries(poromeki PRIVATE poromeki_saver_run poromeki_x11_logic X11::X11)

target_link_libraries(poromeki PRIVATE poromeki_settings_linux poromeki_sprites poromeki_dib
                      poromeki_music_linux poromeki_text_linux)

# make install: the hack where XScreenSaver looks for hacks, a link to it on the path, the
# options file of XScreenSaver's settings dialog and a desktop entry for a window of its own.
include(GNUInstallDirs)
install(TARGETS poromeki RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
# The link is relative, so the tree can move (DESTDIR, --prefix at install time).
file(RELATIVE_PATH poromeki_link_target "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/poromeki")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  message(STATUS \"Installing: \${bin}/poromeki -> ${poromeki_link_target}\")
  file(CREATE_LINK \"${poromeki_link_target}\" \"\${bin}/poromeki\" SYMBOLIC)
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/poromeki.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/poromeki.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
