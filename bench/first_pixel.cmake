# The time a program's first picture reaches an X screen, for the start-up figures.
find_package(X11 REQUIRED)
add_executable(poromeki-first-pixel ${CMAKE_CURRENT_LIST_DIR}/first_pixel.cpp)
target_link_libraries(poromeki-first-pixel PRIVATE X11::X11)
