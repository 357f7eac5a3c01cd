# The Windows installer, poromeki-setup-VERSION.exe beside the screen saver, made by makensis
# (NSIS) from installer/poromeki.nsi with the saver, the tune and the icon of this build.
# (saver.cmake and music.cmake, read before this fragment, define the saver and the tune.)
if(NOT POROMEKI_TUNE_MIDI OR NOT TARGET poromeki_scr)
  message(FATAL_ERROR "setup.cmake needs the tune and the saver defined before it")
endif()
find_program(POROMEKI_MAKENSIS makensis REQUIRED)
set(poromeki_setup "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/poromeki-setup-${PROJECT_VERSION}.exe")
set(poromeki_nsi ${CMAKE_CURRENT_LIST_DIR}/installer/poromeki.nsi)
set(poromeki_icon ${POROMEKI_GEN_DIR}/sprites/poromeki.ico)
add_custom_command(OUTPUT ${poromeki_setup}
  COMMAND ${POROMEKI_MAKENSIS} -V2 -INPUTCHARSET UTF8
          -DVERSION=${PROJECT_VERSION} -DSCR=$<TARGET_FILE:poromeki_scr>
          -DTUNE=${POROMEKI_TUNE_MIDI} -DICON=${poromeki_icon} -DOUTFILE=${poromeki_setup}
          ${poromeki_nsi}
  DEPENDS ${poromeki_nsi} poromeki_scr $<TARGET_FILE:poromeki_scr> ${POROMEKI_TUNE_MIDI}
          poromeki_tune_midi poromeki_sprite_files
  COMMENT "Making the installer poromeki-setup-${PROJECT_VERSION}.exe"
  VERBATIM)
add_custom_target(poromeki_setup ALL DEPENDS ${poromeki_setup})

# The installer test's helper inside Windows: runs a command line for its exit code, holds a
# file open without sharing.
add_executable(installer-probe ${PROJECT_SOURCE_DIR}/tests/windows/installer_probe.cpp)
target_link_libraries(installer-probe PRIVATE shell32)
