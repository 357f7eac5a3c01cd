# Prints the size of the screen saver after each link and fails the build when it is over the
# limit: cmake -DFILE=poromeki.scr -DLIMIT=bytes -P scr_size.cmake
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
# Thousands separators, as the README writes the figure.
string(REGEX REPLACE "([0-9])([0-9][0-9][0-9])$" "\\1,\\2" shown "${size}")
string(REGEX REPLACE "([0-9])([0-9][0-9][0-9]),"  "\\1,\\2," shown "${shown}")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${name}: ${shown} bytes, over the limit of ${LIMIT} bytes")
endif()
message("${name}: ${shown} bytes (limit ${LIMIT})")
