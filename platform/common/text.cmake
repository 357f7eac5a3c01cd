# Text conversion between code page 932 and the encodings of Linux, shared by the Linux adapters.
add_library(poromeki_text_linux STATIC ${CMAKE_CURRENT_LIST_DIR}/text_encoding.cpp)
target_include_directories(poromeki_text_linux PUBLIC ${CMAKE_CURRENT_LIST_DIR})
