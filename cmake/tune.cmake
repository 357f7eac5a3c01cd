# The default tune, made at build time from its note text by poromeki-tune.
#
# poromeki_add_tune(TARGET name OUTPUT file.mid [TOOL path])
#   Adds target `name` (built by default) that compiles resources/tune/poromeki.tune into OUTPUT.
#   TOOL defaults to the native build's own poromeki-tune target; a cross build passes
#   ${POROMEKI_HOST_TOOLS_DIR}/poromeki-tune.
set(POROMEKI_TUNE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../resources/tune/poromeki.tune)
cmake_path(NORMAL_PATH POROMEKI_TUNE_SOURCE)

function(poromeki_add_tune)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT;TOOL" "")
  if(arg_TOOL)
    set(tool ${arg_TOOL})
    set(depends ${POROMEKI_TUNE_SOURCE})
  else()
    set(tool $<TARGET_FILE:poromeki-tune>)
    set(depends ${POROMEKI_TUNE_SOURCE} poromeki-tune)
  endif()
  get_filename_component(dir ${arg_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${tool} ${POROMEKI_TUNE_SOURCE} ${arg_OUTPUT}
    DEPENDS ${depends}
    COMMENT "Composing the default tune"
    VERBATIM)
  add_custom_target(${arg_TARGET} ALL DEPENDS ${arg_OUTPUT})
endfunction()
