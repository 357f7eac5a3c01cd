# poromeki-settings: the settings window (GTK 4), a program of its own so that the saver does not
# load GTK. `poromeki --configure` runs it from beside itself; it is installed with the saver.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK4 REQUIRED IMPORTED_TARGET gtk4)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
include(GNUInstallDirs)

# The window's layout (a GtkBuilder template) and the mascot icon and cursor (made by the sprite
# tool) compiled into the program.
set(settings_resources_dir ${POROMEKI_GEN_DIR}/settings_window)
file(MAKE_DIRECTORY ${settings_resources_dir})
file(WRITE ${settings_resources_dir}/resources.gresource.xml.in [=[<?xml version="1.0" encoding="UTF-8"?>
<gresources>
  <gresource prefix="/poromeki">
    <file>poromeki.ico</file>
    <file>poromeki.cur</file>
    <file>settings_window.ui</file>
  </gresource>
</gresources>
]=])
configure_file(${settings_resources_dir}/resources.gresource.xml.in
               ${settings_resources_dir}/resources.gresource.xml COPYONLY)
add_custom_command(
  OUTPUT ${settings_resources_dir}/resources.c
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name poromeki_settings
          --sourcedir ${POROMEKI_GEN_DIR}/sprites --sourcedir ${CMAKE_CURRENT_LIST_DIR} --target ${settings_resources_dir}/resources.c
          ${settings_resources_dir}/resources.gresource.xml
  DEPENDS ${settings_resources_dir}/resources.gresource.xml ${POROMEKI_GEN_DIR}/sprites/poromeki.ico
          ${POROMEKI_GEN_DIR}/sprites/poromeki.cur poromeki_sprite_files
          ${CMAKE_CURRENT_LIST_DIR}/settings_window.ui
  COMMENT "Compiling the settings window's layout, icon and cursor")

# The idle watcher's autostart entry, which the window writes and reads.
add_library(poromeki_idle_autostart STATIC ${CMAKE_CURRENT_LIST_DIR}/idle_autostart.cpp)
target_include_directories(poromeki_idle_autostart PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                                          ${CMAKE_CURRENT_LIST_DIR}/../saver)
target_link_libraries(poromeki_idle_autostart PRIVATE poromeki_text_linux)

add_executable(poromeki-settings
  ${CMAKE_CURRENT_LIST_DIR}/gtk_settings_window.cpp
  ${settings_resources_dir}/resources.c)
target_compile_definitions(poromeki-settings PRIVATE "POROMEKI_VERSION=\"${PROJECT_VERSION}\"")
target_include_directories(poromeki-settings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../saver)
target_link_libraries(poromeki-settings PRIVATE poromeki_settings_linux poromeki_text_linux
                      poromeki_translation poromeki_idle_autostart poromeki_core PkgConfig::GTK4
                      poromeki_runtime_file)

# Beside the saver's own directory: <libexec>/poromeki/poromeki-settings, found by the saver as
# ../poromeki/poromeki-settings from <libexec>/xscreensaver/poromeki.
install(TARGETS poromeki-settings RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/poromeki)
