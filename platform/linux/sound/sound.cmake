# The background music. What every saver links (poromeki_session_music): the session's music
# lock, the music's cache directory, and the loader of the music module. The module itself
# (poromeki-music.so, loaded at run time only when a tune plays): the sequencer device, FluidSynth
# heard through PulseAudio or ALSA, and the store of kept passes; its pieces are also a static
# library (poromeki_music_linux) for the tests and benchmarks.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(Threads REQUIRED)
include(GNUInstallDirs)
set(POROMEKI_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/poromeki)

add_library(poromeki_session_music STATIC ${CMAKE_CURRENT_LIST_DIR}/session_music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_loader.cpp)
target_include_directories(poromeki_session_music PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(poromeki_session_music PRIVATE
  "POROMEKI_MODULE_DIR=\"${CMAKE_INSTALL_FULL_LIBDIR}/poromeki\"")
target_link_libraries(poromeki_session_music PUBLIC poromeki_core PRIVATE poromeki_runtime_file
  ${CMAKE_DL_LIBS})

# Its pieces: the sequencer (the devices and their mix), the synthesizer (FluidSynth), the kept
# pass (its samples, and the store of whole passes), the output (its thread and its reopening)
# and the system's sound outputs.
add_library(poromeki_music_linux STATIC ${CMAKE_CURRENT_LIST_DIR}/fluid_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fluid_synth.cpp ${CMAKE_CURRENT_LIST_DIR}/kept_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kept_pass_store.cpp ${CMAKE_CURRENT_LIST_DIR}/music_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_output.cpp)
target_include_directories(poromeki_music_linux PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(poromeki_music_linux PRIVATE
  "POROMEKI_DATA_DIR=\"${CMAKE_INSTALL_FULL_DATADIR}/poromeki\"")
# FluidSynth is not linked but loaded by its name (its SONAME) when a tune is first synthesised,
# so that a run replaying a kept pass maps none of it.
find_library(POROMEKI_FLUIDSYNTH_LIBRARY NAMES fluidsynth HINTS ${FLUIDSYNTH_LIBRARY_DIRS} REQUIRED)
execute_process(COMMAND objdump -p ${POROMEKI_FLUIDSYNTH_LIBRARY} OUTPUT_VARIABLE fluid_dynamic
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "SONAME +([^\n ]+)" fluid_soname "${fluid_dynamic}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no SONAME in ${POROMEKI_FLUIDSYNTH_LIBRARY}")
endif()
set(POROMEKI_FLUIDSYNTH_SONAME ${CMAKE_MATCH_1})
get_filename_component(fluid_dir ${POROMEKI_FLUIDSYNTH_LIBRARY} DIRECTORY)
target_compile_definitions(poromeki_music_linux PRIVATE
  "POROMEKI_FLUIDSYNTH_SONAME=\"${POROMEKI_FLUIDSYNTH_SONAME}\""
  "POROMEKI_FLUIDSYNTH_FILE=\"${fluid_dir}/${POROMEKI_FLUIDSYNTH_SONAME}\"")
target_include_directories(poromeki_music_linux PRIVATE ${FLUIDSYNTH_INCLUDE_DIRS})
target_link_libraries(poromeki_music_linux PUBLIC poromeki_core PRIVATE
  poromeki_text_linux poromeki_runtime_file poromeki_settings_linux PkgConfig::PULSE
  PkgConfig::ALSA Threads::Threads ${CMAKE_DL_LIBS})

add_library(poromeki-music MODULE ${CMAKE_CURRENT_LIST_DIR}/music_module.cpp)
set_target_properties(poromeki-music PROPERTIES PREFIX "" OUTPUT_NAME poromeki-music
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Only the entry point is exported; the static pieces inside stay the module's own.
target_link_options(poromeki-music PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
# The C++ runtime linked in, as in the program (saver/program.cmake): a replaying saver then maps
# no C++ library at all.
if(NOT POROMEKI_SANITIZE)
  target_link_options(poromeki-music PRIVATE -static-libstdc++ -static-libgcc)
endif()
target_link_libraries(poromeki-music PRIVATE poromeki_music_linux)
install(TARGETS poromeki-music LIBRARY DESTINATION ${POROMEKI_MODULE_DIR})
