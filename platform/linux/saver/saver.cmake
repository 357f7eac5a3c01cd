# The run both window systems share (settings, frames, timer, music, closing rules, the loop) and
# the command line, with the pieces that need no display.
add_library(poromeki_saver_options STATIC ${CMAKE_CURRENT_LIST_DIR}/saver_options.cpp)
target_include_directories(poromeki_saver_options PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_saver_options PUBLIC poromeki_core poromeki_dib poromeki_translation
                      poromeki_program_log)

add_library(poromeki_saver_run STATIC ${CMAKE_CURRENT_LIST_DIR}/saver_run.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sprite_source.cpp)
target_link_libraries(poromeki_saver_run PUBLIC poromeki_saver_options poromeki_settings_linux
                      poromeki_session_music poromeki_text_linux poromeki_sprites poromeki_dib
                      PRIVATE poromeki_runtime_file)

# Poromeki in XScreenSaver's list (--add-to-xscreensaver).
add_library(poromeki_xscreensaver_list STATIC ${CMAKE_CURRENT_LIST_DIR}/xscreensaver_list.cpp)
target_include_directories(poromeki_xscreensaver_list PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_xscreensaver_list PUBLIC poromeki_translation
                      PRIVATE poromeki_settings_linux poromeki_runtime_file poromeki_program_log)
