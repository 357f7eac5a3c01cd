# cmake -DRENDER=poromeki-music-render -DMIDI=file.mid -DPASS=pass.raw -DOUT=tune.ogg -P tune_pass.cmake
# Renders the tune offline for three passes, keeps the second whole pass (it begins with the
# reverb of the one before, as the loop does) as 16-bit stereo 44100 Hz raw samples, and encodes
# it with oggenc.
execute_process(COMMAND ${RENDER} --seconds 90 ${MIDI} ${PASS}.all
  OUTPUT_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the offline render failed: ${status}")
endif()
string(REGEX MATCHALL "pass end [0-9]+" ends "${report}")
list(LENGTH ends count)
if(count LESS 2)
  message(FATAL_ERROR "the offline render ended fewer than two passes in 90 s")
endif()
list(GET ends 0 first)
list(GET ends 1 second)
string(REPLACE "pass end " "" first "${first}")
string(REPLACE "pass end " "" second "${second}")
math(EXPR skip "${first} * 4 + 1")
math(EXPR bytes "(${second} - ${first}) * 4")
execute_process(COMMAND tail -c +${skip} ${PASS}.all COMMAND head -c ${bytes}
  OUTPUT_FILE ${PASS} RESULT_VARIABLE status)
file(REMOVE ${PASS}.all)
file(SIZE ${PASS} size)
if(NOT status EQUAL 0 OR NOT size EQUAL bytes)
  message(FATAL_ERROR "cutting the pass failed")
endif()
execute_process(COMMAND oggenc --quiet --raw --raw-bits=16 --raw-chan=2 --raw-rate=44100
  --raw-endianness=0 -q 2 -t poromeki -o ${OUT} ${PASS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "oggenc failed: ${status}")
endif()
