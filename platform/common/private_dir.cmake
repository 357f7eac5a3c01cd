# A directory private to the user (the music's cache directory).
add_library(poromeki_private_dir STATIC ${CMAKE_CURRENT_LIST_DIR}/private_dir.cpp)
target_include_directories(poromeki_private_dir PUBLIC ${CMAKE_CURRENT_LIST_DIR})
