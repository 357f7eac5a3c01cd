# The Windows sequencer device for the background music (winmm's MCI), and the default tune,
# compiled by the native build's poromeki-tune into ${POROMEKI_GEN_DIR}/tune/poromeki.mid (the
# installation step gives it its code page 932 name beside the .scr).
add_library(poromeki_music_win STATIC ${CMAKE_CURRENT_LIST_DIR}/mci_sequencer.cpp)
target_include_directories(poromeki_music_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_music_win PUBLIC poromeki_core poromeki_text_win winmm)

include(${PROJECT_SOURCE_DIR}/cmake/tune.cmake)
if(POROMEKI_HOST_TOOLS_DIR)
  set(POROMEKI_TUNE_MIDI ${POROMEKI_GEN_DIR}/tune/poromeki.mid)
  poromeki_add_tune(TARGET poromeki_tune_midi OUTPUT ${POROMEKI_TUNE_MIDI}
                    TOOL ${POROMEKI_HOST_TOOLS_DIR}/poromeki-tune)
endif()

# A console probe of the player and the MCI sequencer, run under Wine by the tests.
add_executable(poromeki-music-probe ${CMAKE_CURRENT_LIST_DIR}/music_probe.cpp)
target_link_libraries(poromeki-music-probe PRIVATE poromeki_music_win)

# A stand-in sequencer driver whose tunes end and notify, for the tests (Wine has no MIDI device
# here, and its own sequencer never ends a play).
add_library(fake-mci-sequencer SHARED ${PROJECT_SOURCE_DIR}/tests/music/fake_mci_sequencer.cpp)
set_target_properties(fake-mci-sequencer PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                                                              ${CMAKE_BINARY_DIR}/bin)
target_link_options(fake-mci-sequencer PRIVATE -static -Wl,--kill-at)  # DriverProc undecorated
target_link_libraries(fake-mci-sequencer PRIVATE winmm)
