# The idle watcher (poromeki --idle): its idle sources (GNOME's idle monitor on the session bus
# through sd-bus, the Wayland idle protocols, X11's MIT-SCREEN-SAVER through libXss), the session
# bus's inhibitors, and its loop. The Wayland protocols' C code is made by wayland-scanner
# (cmake/wayland_protocols.cmake, included by wayland.cmake).
# sd-bus's header only: libsystemd itself is opened at run time (sd_bus_library.cpp).
pkg_check_modules(POROMEKI_SD_BUS REQUIRED libsystemd)
pkg_check_modules(POROMEKI_IDLE REQUIRED IMPORTED_TARGET xscrnsaver x11)
set(POROMEKI_KDE_IDLE_XML /usr/share/plasma-wayland-protocols/idle.xml
    CACHE FILEPATH "KDE's org_kde_kwin_idle protocol file (plasma-wayland-protocols)")
if(NOT EXISTS ${POROMEKI_KDE_IDLE_XML})
  message(FATAL_ERROR "the protocol file ${POROMEKI_KDE_IDLE_XML} is missing")
endif()

get_filename_component(poromeki_kde_protocols ${POROMEKI_KDE_IDLE_XML} DIRECTORY)
poromeki_wayland_protocols(poromeki_idle_protocols ${CMAKE_CURRENT_BINARY_DIR}/idle-protocols
    "ext-idle-notify|${POROMEKI_WAYLAND_PROTOCOLS}/staging/ext-idle-notify/ext-idle-notify-v1.xml"
    "kde-idle|${POROMEKI_KDE_IDLE_XML}"
    # For the tests' keyboard in KWin (the watcher itself does not use it).
    "fake-input|${poromeki_kde_protocols}/fake-input.xml")

add_library(poromeki_idle STATIC
  ${CMAKE_CURRENT_LIST_DIR}/idle_watcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idle_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saver_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sd_bus_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mutter_idle_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_idle_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_idle_source.cpp)
target_include_directories(poromeki_idle PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(poromeki_idle SYSTEM PRIVATE ${POROMEKI_SD_BUS_INCLUDE_DIRS})
target_link_libraries(poromeki_idle PUBLIC poromeki_saver_options poromeki_program_log
                      PRIVATE poromeki_runtime_file poromeki_idle_protocols poromeki_wayland_answer PkgConfig::POROMEKI_IDLE ${CMAKE_DL_LIBS})
