# poromeki_wayland_protocols(TARGET DIR NAME|XML ...): a static library of the C code that
# wayland-scanner makes from the given protocol files, each NAME|XML pair giving NAME-client.h and
# NAME.c in DIR (a directory under the build tree, on the library's include path).
function(poromeki_wayland_protocols target dir)
  file(MAKE_DIRECTORY ${dir})
  set(sources)
  foreach(pair IN LISTS ARGN)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 xml)
    add_custom_command(
      OUTPUT ${dir}/${name}-client.h ${dir}/${name}.c
      COMMAND ${POROMEKI_WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client.h
      COMMAND ${POROMEKI_WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}.c
      DEPENDS ${xml}
      COMMENT "wayland-scanner ${name}")
    list(APPEND sources ${dir}/${name}-client.h ${dir}/${name}.c)
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC PkgConfig::POROMEKI_WAYLAND)
endfunction()
