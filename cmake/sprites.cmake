# poromeki_generate_sprites(TOOL <tool> OUTDIR <dir> OUTPUTS <var> [SHEET <file.png>])
#
# Runs poromeki-sprites on the art text of resources/sprites and writes into OUTDIR:
#   IDB_BITMAP_PIMO_L1.bmp ... IDB_BITMAP_PIMO_F4.bmp  the 14 sprite bitmaps (8-bit, 32 x 32)
#   poromeki.ico                                       icon 102 (32x32 4 bpp, 16x16 4 bpp, 32x32 8 bpp)
#   poromeki.cur                                       cursor 110 (32x32 8 bpp, hot spot 0,0)
#   sprite_data.h, sprite_data.cpp                     the bitmaps embedded for the Linux programs
# and, with SHEET, a contact sheet PNG for review. <var> receives the list of those files, for
# DEPENDS of whatever uses them. The files are remade when the art or the tool changes.
#
# TOOL is the tool's target name, $<TARGET_FILE:target>, or a path. The native build passes
# $<TARGET_FILE:poromeki-sprites>. The Windows cross build runs the native build's tool:
#
#   include(${PROJECT_SOURCE_DIR}/cmake/sprites.cmake)
#   poromeki_generate_sprites(TOOL ${POROMEKI_HOST_TOOLS_DIR}/poromeki-sprites
#                             OUTDIR ${POROMEKI_GEN_DIR}/sprites OUTPUTS sprite_files)
#   add_custom_target(poromeki_sprite_files DEPENDS ${sprite_files})
#   add_dependencies(<the .scr target> poromeki_sprite_files)
#
# and its resource script names the files by path, for example
#   IDB_BITMAP_PIMO_L1 BITMAP "<gen>/sprites/IDB_BITMAP_PIMO_L1.bmp"
#   102 ICON "<gen>/sprites/poromeki.ico"
#   110 CURSOR "<gen>/sprites/poromeki.cur"
# (windres needs the include directory or full paths; the .rc should also list the files in
# OBJECT_DEPENDS so a change of the art rebuilds the resources).
set(POROMEKI_SPRITE_ART_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/sprites)
cmake_path(NORMAL_PATH POROMEKI_SPRITE_ART_DIR)

function(poromeki_generate_sprites)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TOOL;OUTDIR;OUTPUTS;SHEET" "")
  if(NOT arg_TOOL OR NOT arg_OUTDIR OR NOT arg_OUTPUTS)
    message(FATAL_ERROR "poromeki_generate_sprites needs TOOL, OUTDIR and OUTPUTS")
  endif()

  if(arg_TOOL MATCHES "^\\$<TARGET_FILE:(.+)>$")
    set(tool_target ${CMAKE_MATCH_1})
  elseif(TARGET ${arg_TOOL})
    set(tool_target ${arg_TOOL})
  endif()
  if(tool_target)
    set(tool_command $<TARGET_FILE:${tool_target}>)
    set(tool_depends ${tool_target})
  else()
    set(tool_command ${arg_TOOL})
    set(tool_depends ${arg_TOOL})
  endif()

  set(art_files ${POROMEKI_SPRITE_ART_DIR}/palette.txt ${POROMEKI_SPRITE_ART_DIR}/frames.txt
                ${POROMEKI_SPRITE_ART_DIR}/cursor.txt ${POROMEKI_SPRITE_ART_DIR}/icon.txt)
  set(outputs)
  foreach(frame L1 L2 L3 R1 R2 R3 LD LU RD RU F1 F2 F3 F4)
    list(APPEND outputs ${arg_OUTDIR}/IDB_BITMAP_PIMO_${frame}.bmp)
  endforeach()
  list(APPEND outputs ${arg_OUTDIR}/poromeki.ico ${arg_OUTDIR}/poromeki.cur
                      ${arg_OUTDIR}/sprite_data.h ${arg_OUTDIR}/sprite_data.cpp)
  set(sheet_args)
  if(arg_SHEET)
    list(APPEND outputs ${arg_SHEET})
    set(sheet_args --sheet ${arg_SHEET})
  endif()

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTDIR}
    COMMAND ${tool_command} ${POROMEKI_SPRITE_ART_DIR} ${arg_OUTDIR} ${sheet_args}
    DEPENDS ${tool_depends} ${art_files}
    COMMENT "Making the sprite bitmaps, icon and cursor"
    VERBATIM)
  set(${arg_OUTPUTS} ${outputs} PARENT_SCOPE)
endfunction()
