# The Linux programs' translations (gettext, the catalogues of po/).
include(GNUInstallDirs)
add_library(poromeki_translation STATIC ${CMAKE_CURRENT_LIST_DIR}/translation.cpp)
target_include_directories(poromeki_translation PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(poromeki_translation
                           PRIVATE "POROMEKI_LOCALEDIR=\"${CMAKE_INSTALL_FULL_LOCALEDIR}\"")
add_dependencies(poromeki_translation poromeki_catalogues)
