# poromeki_dib: the sprite bitmap files decoded to pixels (stb_image from libstb-dev), for the
# headless renderer and the Linux saver, and the drawing of frames into pixels in memory.
find_package(PkgConfig REQUIRED)
pkg_check_modules(POROMEKI_STB REQUIRED stb)

# The library itself is opened at run time (stb_library.cpp): the header only here.
add_library(poromeki_dib STATIC ${CMAKE_CURRENT_LIST_DIR}/dib_image.cpp
            ${CMAKE_CURRENT_LIST_DIR}/stb_library.cpp ${CMAKE_CURRENT_LIST_DIR}/pixel_blit.cpp)
target_include_directories(poromeki_dib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(poromeki_dib SYSTEM PRIVATE ${POROMEKI_STB_INCLUDE_DIRS})
target_link_libraries(poromeki_dib PUBLIC poromeki_core PRIVATE ${CMAKE_DL_LIBS})
