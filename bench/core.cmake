# One clock tick per layout, counted and on the in-memory screen.
find_package(benchmark REQUIRED)
add_executable(tick_bench ${CMAKE_CURRENT_LIST_DIR}/tick_bench.cpp)
target_link_libraries(tick_bench PRIVATE poromeki_raster benchmark::benchmark)
