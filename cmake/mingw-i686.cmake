# Cross build for 32-bit Windows with mingw-w64. The screen saver is kept small: the win32 thread
# model (nothing here uses std::thread), no exceptions or RTTI, the C library's own printf
# instead of mingw's, every function and object in a section of its own so the linker can drop
# the unused ones, link-time optimisation across the whole program, and a stripped, static
# executable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(poromeki_small "-ffunction-sections -fdata-sections -flto -D__USE_MINGW_ANSI_STDIO=0")
set(CMAKE_C_FLAGS_INIT "${poromeki_small}")
set(CMAKE_CXX_FLAGS_INIT "${poromeki_small} -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -Wl,--gc-sections")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -s -Wl,--gc-sections")
