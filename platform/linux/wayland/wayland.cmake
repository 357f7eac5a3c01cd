# The Wayland front-end of poromeki: the client library, keymaps from libxkbcommon, a window's
# frame from libdecor, and the C code
# of the protocols it speaks (xdg-shell, xdg-decoration, wlroots' layer shell, the viewporter, and
# for the tests wlroots' virtual pointer), made at build time by
# wayland-scanner from the protocol files.
find_package(PkgConfig REQUIRED)
include(${PROJECT_SOURCE_DIR}/cmake/wayland_protocols.cmake)
pkg_check_modules(POROMEKI_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
# Their headers only: the libraries are opened at run time (wayland_libraries.cpp).
pkg_check_modules(POROMEKI_XKB REQUIRED xkbcommon)
pkg_check_modules(POROMEKI_LIBDECOR REQUIRED libdecor-0)
pkg_get_variable(POROMEKI_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(POROMEKI_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
if(NOT POROMEKI_WAYLAND_SCANNER OR NOT POROMEKI_WAYLAND_PROTOCOLS)
  message(FATAL_ERROR "wayland-scanner (libwayland-dev) and wayland-protocols are needed")
endif()
set(POROMEKI_LAYER_SHELL_XML
    /usr/share/cargo/registry/wayland-protocols-0.29.4/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml
    CACHE FILEPATH "wlroots' layer-shell protocol file (librust-wayland-protocols-dev)")
if(NOT EXISTS ${POROMEKI_LAYER_SHELL_XML})
  message(FATAL_ERROR "the layer-shell protocol file ${POROMEKI_LAYER_SHELL_XML} is missing")
endif()

get_filename_component(poromeki_wlr_protocols ${POROMEKI_LAYER_SHELL_XML} DIRECTORY)
poromeki_wayland_protocols(poromeki_wayland_protocols ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols
    "xdg-shell|${POROMEKI_WAYLAND_PROTOCOLS}/stable/xdg-shell/xdg-shell.xml"
    "xdg-decoration|${POROMEKI_WAYLAND_PROTOCOLS}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
    "wlr-layer-shell|${POROMEKI_LAYER_SHELL_XML}"
    "viewporter|${POROMEKI_WAYLAND_PROTOCOLS}/stable/viewporter/viewporter.xml"
    # For the tests' pointer (the program itself does not use it).
    "wlr-virtual-pointer|${poromeki_wlr_protocols}/wlr-virtual-pointer-unstable-v1.xml")

# The bounded round trips, which the idle watcher shares (it needs nothing else of the saver's).
add_library(poromeki_wayland_answer STATIC ${CMAKE_CURRENT_LIST_DIR}/wayland_answer.cpp)
target_include_directories(poromeki_wayland_answer PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/platform/linux/saver)
target_link_libraries(poromeki_wayland_answer PUBLIC PkgConfig::POROMEKI_WAYLAND)

add_library(poromeki_wayland STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wayland_saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_seat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_shells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_shm_buffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_full_size.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_pieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_libraries.cpp)
target_include_directories(poromeki_wayland PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(poromeki_wayland SYSTEM PRIVATE ${POROMEKI_XKB_INCLUDE_DIRS}
                           ${POROMEKI_LIBDECOR_INCLUDE_DIRS})
target_link_libraries(poromeki_wayland PUBLIC poromeki_saver_run
                      PRIVATE poromeki_wayland_answer poromeki_wayland_protocols ${CMAKE_DL_LIBS})
