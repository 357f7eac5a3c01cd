# The settings file on Linux: our own profile functions on it, and the probe that runs the
# settings-file scenarios through them (compared with the real functions under Wine).
add_library(poromeki_settings_linux STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
            ${CMAKE_CURRENT_LIST_DIR}/file_replace.cpp)
target_include_directories(poromeki_settings_linux PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_settings_linux PUBLIC poromeki_core PRIVATE poromeki_text_linux
                      poromeki_runtime_file poromeki_program_log poromeki_translation)
