# Background music figures: time from Play to the first audible block, memory, render speed.
find_package(benchmark REQUIRED)
add_executable(poromeki-music-bench ${CMAKE_CURRENT_LIST_DIR}/music_bench.cpp)
target_link_libraries(poromeki-music-bench PRIVATE poromeki_music_linux benchmark::benchmark)
add_dependencies(poromeki-music-bench poromeki_tune)
