# poromeki-tune: the tune compiler (note text to a standard MIDI file), used at build time.
add_library(poromeki_tune_text STATIC ${CMAKE_CURRENT_LIST_DIR}/tune/tune_text.cpp)
target_include_directories(poromeki_tune_text PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tune)
add_executable(poromeki-tune ${CMAKE_CURRENT_LIST_DIR}/tune/main.cpp)
target_link_libraries(poromeki-tune PRIVATE poromeki_tune_text)
