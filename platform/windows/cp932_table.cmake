# cp932-table.exe: Windows' own code page 932 table printed for the tests, the reference the
# project's table is compared with under Wine (tests/e2e/cp932_table_wine.sh).
add_executable(cp932-table ${PROJECT_SOURCE_DIR}/tests/settings/cp932_table.cpp
                           ${PROJECT_SOURCE_DIR}/tests/settings/cp932_table_windows.cpp)
target_include_directories(cp932-table PRIVATE ${PROJECT_SOURCE_DIR}/tests/settings)
