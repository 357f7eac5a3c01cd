# Code page 932 text to and from the wide functions, for the settings, the music and the dialog.
add_library(poromeki_text_win STATIC ${CMAKE_CURRENT_LIST_DIR}/cp932_text.cpp)
target_include_directories(poromeki_text_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_text_win PUBLIC poromeki_core)
