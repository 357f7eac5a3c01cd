# The Linux sequencer device for the background music: FluidSynth.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
include(GNUInstallDirs)
add_library(poromeki_music_linux STATIC ${CMAKE_CURRENT_LIST_DIR}/fluid_sequencer.cpp)
target_include_directories(poromeki_music_linux PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(poromeki_music_linux PRIVATE
  "POROMEKI_DATA_DIR=\"${CMAKE_INSTALL_FULL_DATADIR}/poromeki\"")
target_link_libraries(poromeki_music_linux PUBLIC poromeki_core PkgConfig::FLUIDSYNTH PRIVATE poromeki_text_linux)
