# A wrong glyph picture stops the build: compiles copies of the glyph source with the exact
# command of this build tree (from its compile_commands.json), each with one picture spoilt, and
# expects every one to fail with the table's own complaint. The unchanged copy, compiled the same
# way, must succeed, so a failure can only come from the spoilt picture.
#
#   cmake -DCOMPILE_COMMANDS=build/compile_commands.json -DSOURCE=src/glyphs/glyphs.cpp
#         -DWORK_DIR=some/build/dir -P glyph_pictures_check.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var COMPILE_COMMANDS SOURCE WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

# The build's command for the glyph source.
file(READ "${COMPILE_COMMANDS}" database)
string(JSON entries LENGTH "${database}")
math(EXPR last "${entries} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${database}" ${i} file)
  file(REAL_PATH "${file}" file)
  file(REAL_PATH "${SOURCE}" source)
  if(file STREQUAL source)
    string(JSON command GET "${database}" ${i} command)
    string(JSON directory GET "${database}" ${i} directory)
    break()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "no compile command for ${SOURCE} in ${COMPILE_COMMANDS}")
endif()
separate_arguments(arguments UNIX_COMMAND "${command}")

string(RANDOM LENGTH 8 suffix)
set(work "${WORK_DIR}/glyph_pictures_${suffix}")
file(MAKE_DIRECTORY "${work}")
file(READ "${SOURCE}" original)

# Compiles text as the glyph source; sets <rc> and <output> in the caller.
function(compile_glyphs text rc output)
  file(WRITE "${work}/glyphs.cpp" "${text}")
  file(REMOVE "${work}/glyphs.o")
  set(args "")
  set(skip "")
  foreach(arg IN LISTS arguments)
    if(skip STREQUAL "output")
      list(APPEND args "${work}/glyphs.o")
      set(skip "")
    elseif(skip STREQUAL "drop")
      set(skip "")
    elseif(arg STREQUAL "-o")
      list(APPEND args "-o")
      set(skip "output")
    elseif(arg STREQUAL "-MF" OR arg STREQUAL "-MT" OR arg STREQUAL "-MQ")
      set(skip "drop")  # the build's dependency files stay untouched
    elseif(arg STREQUAL "-MD" OR arg STREQUAL "-MMD")
    elseif(arg STREQUAL "${SOURCE}" OR arg STREQUAL "${source}")
      list(APPEND args "${work}/glyphs.cpp")
    else()
      list(APPEND args "${arg}")
    endif()
  endforeach()
  execute_process(COMMAND ${args} WORKING_DIRECTORY "${directory}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${rc} "${result}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# The source with the first occurrence of line replaced.
function(spoil line replacement result)
  string(FIND "${original}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the picture line ${line} is not in ${SOURCE}")
  endif()
  string(LENGTH "${line}" length)
  string(SUBSTRING "${original}" 0 ${at} before)
  math(EXPR rest "${at} + ${length}")
  string(SUBSTRING "${original}" ${rest} -1 after)
  set(${result} "${before}${replacement}${after}" PARENT_SCOPE)
endfunction()

set(failures 0)

compile_glyphs("${original}" rc output)
if(NOT rc EQUAL 0 OR NOT EXISTS "${work}/glyphs.o")
  message(SEND_ERROR "the unchanged glyph source does not compile with the build's command:\n"
                     "${output}")
  math(EXPR failures "${failures} + 1")
else()
  message(STATUS "unchanged pictures: compiled")
endif()

# Each case: what it spoils, the picture line, its spoilt form, the complaint expected.
set(cases
  "the A of the AM mark one cell short|\"..X...X...X\",|\"..X...X....\",|TooFewCellsInPicture"
  "the 8 one cell too many|\"X...X\",|\"XX..X\",|TooManyCellsInPicture"
  "a cell of the P moved, the count unchanged|\"X.....X.X.X\",|\"X.X...X.X..\",|the AM/PM erase list is not the cells of both marks"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 what)
  list(GET fields 1 line)
  list(GET fields 2 replacement)
  list(GET fields 3 complaint)
  spoil("${line}" "${replacement}" text)
  compile_glyphs("${text}" rc output)
  string(FIND "${output}" "${complaint}" found)
  if(rc EQUAL 0)
    message(SEND_ERROR "${what}: compiled, but a wrong picture must stop the build")
    math(EXPR failures "${failures} + 1")
  elseif(found EQUAL -1)
    message(SEND_ERROR "${what}: failed without \"${complaint}\":\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${what}: refused (${complaint})")
  endif()
endforeach()

file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} glyph picture check(s) failed")
endif()
