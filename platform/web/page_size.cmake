# cmake -DSITE=dir -P page_size.cmake: prints the size of the page's own code (HTML, script, style,
# WebAssembly, service worker) and fails above 150 KB.
set(total 0)
foreach(name index.html page.js core.js page.css sw.js poromeki.js poromeki.wasm)
  file(SIZE ${SITE}/${name} size)
  math(EXPR total "${total} + ${size}")
endforeach()
math(EXPR limit "150 * 1024")
message(STATUS "the page's own code: ${total} bytes (at most ${limit})")
if(total GREATER limit)
  message(FATAL_ERROR "the page's own code is larger than 150 KB")
endif()
