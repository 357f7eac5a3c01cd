# The X11 front-end: the window it draws on, X's events mapped onto the shared run, the drawing
# on an X window, a clock per monitor (XRandR, Xinerama); the pixel formats and the monitors' areas need no
# display and are unit-tested.
find_package(X11 REQUIRED)
add_library(poromeki_x11_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format.cpp
            ${CMAKE_CURRENT_LIST_DIR}/x11_monitors.cpp)
target_include_directories(poromeki_x11_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(poromeki_x11 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/x11_saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_drawing.cpp)
target_link_libraries(poromeki_x11 PUBLIC poromeki_x11_logic poromeki_saver_run X11::X11 X11::Xrandr
                      X11::Xinerama)
