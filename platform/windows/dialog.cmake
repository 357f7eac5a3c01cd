# The configuration dialog: its procedures (poromeki_dialog_win, linked into the screen saver,
# whose resource script includes dialog.rc), and the test programs that drive it under Wine.
add_library(poromeki_dialog_win STATIC ${CMAKE_CURRENT_LIST_DIR}/config_dialog.cpp)
target_include_directories(poromeki_dialog_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_dialog_win PUBLIC poromeki_settings_win poromeki_text_win poromeki_core
                      shell32 gdi32)

set(dialog_tests_dir ${PROJECT_SOURCE_DIR}/tests/dialog)

# Drives a running dialog by its caption and reads dialog templates out of a module.
add_executable(dialog-driver ${dialog_tests_dir}/dialog_driver.cpp)
target_link_libraries(dialog-driver PRIVATE version)

# Stands in for the browser and the mail program: appends its command line to a file.
add_executable(url-stub WIN32 ${dialog_tests_dir}/url_stub.cpp)

# Counts, from inside the dialog's process, the fonts it creates and deletes and its cursor sets.
add_library(font-probe SHARED ${dialog_tests_dir}/font_probe.cpp)
set_target_properties(font-probe PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_options(font-probe PRIVATE -static)
