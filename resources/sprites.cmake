# The sprite bitmaps, icon and cursor, made from the art text in sprites/ at build time, and
# poromeki_sprites: the bitmaps embedded for the Linux programs (sprite_data.h, SpriteBitmap).
include(${PROJECT_SOURCE_DIR}/cmake/sprites.cmake)

set(POROMEKI_SPRITES_DIR ${POROMEKI_GEN_DIR}/sprites)
poromeki_generate_sprites(TOOL $<TARGET_FILE:poromeki-sprites> OUTDIR ${POROMEKI_SPRITES_DIR}
                          SHEET ${POROMEKI_SPRITES_DIR}/contact_sheet.png
                          OUTPUTS poromeki_sprite_outputs)
add_custom_target(poromeki_sprite_files ALL DEPENDS ${poromeki_sprite_outputs})

add_library(poromeki_sprites STATIC ${POROMEKI_SPRITES_DIR}/sprite_data.cpp)
target_include_directories(poromeki_sprites PUBLIC ${POROMEKI_SPRITES_DIR})
add_dependencies(poromeki_sprites poromeki_sprite_files)
