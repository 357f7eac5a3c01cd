#The Linux programs' messages (Format, Say, the --verbose log).
add_library(poromeki_program_log STATIC ${CMAKE_CURRENT_LIST_DIR} / program_log.cpp)
    target_include_directories(poromeki_program_log PUBLIC ${CMAKE_CURRENT_LIST_DIR})
