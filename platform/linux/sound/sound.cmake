# The Linux sequencer device for the background music: FluidSynth, heard through PulseAudio or ALSA;
# the session's music lock and the music's cache directory.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(Threads REQUIRED)
include(GNUInstallDirs)
add_library(poromeki_music_linux STATIC ${CMAKE_CURRENT_LIST_DIR}/fluid_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_output.cpp ${CMAKE_CURRENT_LIST_DIR}/session_music.cpp)
target_include_directories(poromeki_music_linux PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(poromeki_music_linux PRIVATE
  "POROMEKI_DATA_DIR=\"${CMAKE_INSTALL_FULL_DATADIR}/poromeki\"")
target_link_libraries(poromeki_music_linux PUBLIC poromeki_core PkgConfig::FLUIDSYNTH PRIVATE
  poromeki_text_linux poromeki_runtime_file PkgConfig::PULSE PkgConfig::ALSA Threads::Threads)
