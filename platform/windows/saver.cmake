# The screen saver: poromeki.scr (i686, static, GUI subsystem, with its manifest) from our own
# host, the saver window and the resources, with the default tune beside it as ポロメキ.mid. Two
# test builds share its code: poromeki-missing-l1.scr lacks the bitmap IDB_BITMAP_PIMO_L1, and
# poromeki-gdi-count.scr writes the drawing contexts its ticks make and give back to a file.
# Small Windows test programs for the end-to-end tests are built here too.
include(${PROJECT_SOURCE_DIR}/cmake/sprites.cmake)
poromeki_generate_sprites(TOOL ${POROMEKI_HOST_TOOLS_DIR}/poromeki-sprites
                          OUTDIR ${POROMEKI_GEN_DIR}/sprites OUTPUTS poromeki_sprite_outputs)
add_custom_target(poromeki_sprite_files DEPENDS ${poromeki_sprite_outputs})

add_library(poromeki_saver_win OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_tick_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_frame_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_dpi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/no_exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudo_relocs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_errors.cpp)
target_include_directories(poromeki_saver_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(poromeki_saver_win PUBLIC poromeki_core)

set(poromeki_saver_rc ${CMAKE_CURRENT_LIST_DIR}/poromeki.rc)
set(poromeki_manifest ${CMAKE_CURRENT_LIST_DIR}/poromeki.manifest)
set_source_files_properties(${poromeki_saver_rc} PROPERTIES
  OBJECT_DEPENDS "${poromeki_sprite_outputs};${CMAKE_CURRENT_LIST_DIR}/dialog.rc;${poromeki_manifest}")

# poromeki_add_saver(TARGET name OUTPUT file.scr [RC_DEFINES defs...] [CXX_DEFINES defs...])
function(poromeki_add_saver)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT" "RC_DEFINES;CXX_DEFINES")
  add_executable(${arg_TARGET} WIN32 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/saver_proc.cpp
                                     ${poromeki_saver_rc})
  set_target_properties(${arg_TARGET} PROPERTIES OUTPUT_NAME ${arg_OUTPUT} SUFFIX ".scr")
  target_include_directories(${arg_TARGET} PRIVATE ${POROMEKI_GEN_DIR}/sprites
                                                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_definitions(${arg_TARGET} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${arg_RC_DEFINES}> $<$<COMPILE_LANGUAGE:CXX>:${arg_CXX_DEFINES}>)
  # The dialog, the settings store and the music's sequencer come from their own fragments.
  target_link_libraries(${arg_TARGET} PRIVATE poromeki_saver_win poromeki_dialog_win
                        poromeki_settings_win poromeki_music_win gdi32 user32)
  add_dependencies(${arg_TARGET} poromeki_sprite_files)
  # Fewer sections: see saver.ld.
  target_link_options(${arg_TARGET} PRIVATE -Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/saver.ld)
  set_target_properties(${arg_TARGET} PROPERTIES
                        LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/saver.ld)
endfunction()

poromeki_add_saver(TARGET poromeki_scr OUTPUT poromeki)
# The program is kept under 88 KB; every link prints its size (the README's figure).
add_custom_command(TARGET poromeki_scr POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:poromeki_scr> -DLIMIT=90112
          -P ${PROJECT_SOURCE_DIR}/cmake/scr_size.cmake
  VERBATIM)
poromeki_add_saver(TARGET poromeki_scr_missing_l1 OUTPUT poromeki-missing-l1
                   RC_DEFINES POROMEKI_WITHOUT_L1)
poromeki_add_saver(TARGET poromeki_scr_gdi_count OUTPUT poromeki-gdi-count
                   CXX_DEFINES POROMEKI_GDI_COUNT)

# The default tune beside the program, under the name the settings give by default.
# (music.cmake, read before this fragment, defines the tune.)
set(poromeki_bin_tune "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ポロメキ.mid")
add_custom_command(OUTPUT ${poromeki_bin_tune}
  COMMAND ${CMAKE_COMMAND} -E copy ${POROMEKI_TUNE_MIDI} ${poromeki_bin_tune}
  DEPENDS ${POROMEKI_TUNE_MIDI} poromeki_tune_midi
  VERBATIM)
add_custom_target(poromeki_bin_tune ALL DEPENDS ${poromeki_bin_tune})

# A 152 x 112 window standing in for the Display control panel's preview area.
add_executable(preview-parent WIN32 ${PROJECT_SOURCE_DIR}/tests/windows/preview_parent.cpp)
target_link_libraries(preview-parent PRIVATE user32 gdi32)
