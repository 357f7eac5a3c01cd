# poromeki-sprites: the art text of resources/sprites into bitmaps, icon, cursor and the
# embedding C++ source. The library part is shared with the tests and poromeki-icons.
find_package(PNG REQUIRED)

add_library(poromeki_sprite_art STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sprites/sprite_art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/sprite_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/contact_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/app_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/png_file.cpp)
target_include_directories(poromeki_sprite_art PUBLIC ${CMAKE_CURRENT_LIST_DIR}/sprites)
target_link_libraries(poromeki_sprite_art PUBLIC PNG::PNG)

add_executable(poromeki-sprites ${CMAKE_CURRENT_LIST_DIR}/sprites/main.cpp)
# Only the header-only frame tables of the core are used.
target_include_directories(poromeki-sprites PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(poromeki-sprites PRIVATE poromeki_sprite_art)

# poromeki-icons: the Linux desktop's application icon (PNGs at the hicolor theme's sizes, SVG).
add_executable(poromeki-icons ${CMAKE_CURRENT_LIST_DIR}/sprites/icon_main.cpp)
target_link_libraries(poromeki-icons PRIVATE poromeki_sprite_art)
