#The Linux programs' own files: private directories, lock and pid files opened without following
#links, making directories, whole - file reads.
add_library(poromeki_runtime_file STATIC ${CMAKE_CURRENT_LIST_DIR} / runtime_file.cpp)
    target_include_directories(poromeki_runtime_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
        target_link_libraries(
            poromeki_runtime_file PUBLIC poromeki_translation PRIVATE poromeki_program_log)
