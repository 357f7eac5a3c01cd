# Code page 932 text to and from the wide functions, and the user's language, for the settings,
# the music, the dialog and the saver's messages.
add_library(poromeki_text_win STATIC ${CMAKE_CURRENT_LIST_DIR}/cp932_text.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/user_language.cpp)
target_include_directories(poromeki_text_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_text_win PUBLIC poromeki_core)
