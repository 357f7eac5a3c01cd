# The in-memory screen (also used by tests and benchmarks) and poromeki-render.
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)

add_library(poromeki_raster STATIC
  ${CMAKE_CURRENT_LIST_DIR}/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_options.cpp)
target_include_directories(poromeki_raster PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_raster PUBLIC poromeki_core PNG::PNG GIF::GIF)
