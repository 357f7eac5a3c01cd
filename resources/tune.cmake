# The default tune "ポロメキ.mid": compiled from tune/poromeki.tune and placed next to the programs.
include(${PROJECT_SOURCE_DIR}/cmake/tune.cmake)
set(POROMEKI_TUNE_MIDI ${POROMEKI_GEN_DIR}/tune/poromeki.mid)
set(POROMEKI_TUNE_INSTALLED "${CMAKE_BINARY_DIR}/bin/ポロメキ.mid")
poromeki_add_tune(TARGET poromeki_tune_midi OUTPUT ${POROMEKI_TUNE_MIDI})
add_custom_command(OUTPUT "${POROMEKI_TUNE_INSTALLED}"
  COMMAND ${CMAKE_COMMAND} -E copy ${POROMEKI_TUNE_MIDI} "${POROMEKI_TUNE_INSTALLED}"
  DEPENDS ${POROMEKI_TUNE_MIDI} poromeki_tune_midi
  VERBATIM)
add_custom_target(poromeki_tune ALL DEPENDS "${POROMEKI_TUNE_INSTALLED}")
install(FILES ${POROMEKI_TUNE_MIDI} DESTINATION share/poromeki RENAME "ポロメキ.mid")
