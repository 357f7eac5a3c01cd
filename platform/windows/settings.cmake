# The settings store over the platform's profile functions, and the probe that runs the
# settings-file scenarios through them (the reference our Linux store is compared with).
add_library(poromeki_settings_win STATIC ${CMAKE_CURRENT_LIST_DIR}/profile_store.cpp)
target_include_directories(poromeki_settings_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_settings_win PUBLIC poromeki_core poromeki_text_win)

add_executable(profile-probe ${CMAKE_CURRENT_LIST_DIR}/profile_probe.cpp
                             ${PROJECT_SOURCE_DIR}/tests/settings/profile_scenarios.cpp)
target_include_directories(profile-probe PRIVATE ${PROJECT_SOURCE_DIR}/tests/settings)
target_link_libraries(profile-probe PRIVATE poromeki_settings_win)
