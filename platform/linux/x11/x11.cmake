# The X11 front-end: the window it draws on, X's events mapped onto the shared run, the drawing
# on an X window, a clock per monitor (XRandR, Xinerama); the pixel formats and the monitors' areas need no
# display and are unit-tested.
find_package(X11 REQUIRED)
add_library(poromeki_x11_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format.cpp
            ${CMAKE_CURRENT_LIST_DIR}/x11_monitors.cpp)
target_include_directories(poromeki_x11_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_x11_logic PUBLIC poromeki_core)

add_library(poromeki_x11 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/x11_saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_libraries.cpp)
# XRandR and Xinerama: their headers only, the libraries are opened at run time
# (x11_libraries.cpp).
target_include_directories(poromeki_x11 SYSTEM PRIVATE ${X11_Xrandr_INCLUDE_PATH}
                           ${X11_Xinerama_INCLUDE_PATH})
target_link_libraries(poromeki_x11 PUBLIC poromeki_x11_logic poromeki_saver_run X11::X11
                      PRIVATE ${CMAKE_DL_LIBS})
