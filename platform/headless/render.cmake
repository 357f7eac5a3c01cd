# The in-memory screen (also used by tests and benchmarks) and poromeki-render.
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)

add_library(poromeki_raster STATIC
  ${CMAKE_CURRENT_LIST_DIR}/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp)
target_include_directories(poromeki_raster PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_raster PUBLIC poromeki_core poromeki_dib poromeki_sprites
                      poromeki_settings_linux PNG::PNG GIF::GIF)

add_executable(poromeki-render ${CMAKE_CURRENT_LIST_DIR}/render_main.cpp)
target_link_libraries(poromeki-render PRIVATE poromeki_raster)
