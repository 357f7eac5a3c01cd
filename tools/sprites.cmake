# poromeki-sprites: the art text of resources/sprites into bitmaps, icon, cursor and the
# embedding C++ source. The library part is shared with the tests.
find_package(PNG REQUIRED)

add_library(poromeki_sprite_art STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sprites/sprite_art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/sprite_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprites/contact_sheet.cpp)
target_include_directories(poromeki_sprite_art PUBLIC ${CMAKE_CURRENT_LIST_DIR}/sprites)
target_link_libraries(poromeki_sprite_art PUBLIC PNG::PNG)

add_executable(poromeki-sprites ${CMAKE_CURRENT_LIST_DIR}/sprites/main.cpp)
# Only the header-only frame tables of the core are used.
target_include_directories(poromeki-sprites PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(poromeki-sprites PRIVATE poromeki_sprite_art)
