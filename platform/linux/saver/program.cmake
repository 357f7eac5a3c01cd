# poromeki: the Linux saver (an XScreenSaver hack, also in a window of its own; on Wayland an
# overlay per output), and its installation beside XScreenSaver's other hacks.
add_executable(poromeki ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_definitions(poromeki PRIVATE "POROMEKI_VERSION=\"${PROJECT_VERSION}\"")
# The C++ runtime linked in: only the parts the program uses are mapped, not the whole shared
# library's, which the idle watcher (this program, all session long) would hold for nothing. Not
# in the sanitizer build, whose runtime replaces the allocation functions of the shared one.
# The C library's math part likewise (at the end of this directory's link lines, after the C++
# runtime that calls it): the program uses two of its functions (the number conversions set the
# rounding mode), and the shared libm would cost the watcher a third of a megabyte of mapped
# pages; with --as-needed the shared one is then left out. The archives are named with -l: (g++
# moves a plain -lm behind its own shared one), and the line ends every link of this directory:
# the settings window and the music module also take what they call of both from the archives.
if(NOT POROMEKI_SANITIZE)
  target_link_options(poromeki PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed
                      -Wl,--gc-sections)
  set(CMAKE_CXX_STANDARD_LIBRARIES "-l:libstdc++.a -l:libm.a")
endif()
target_link_libraries(poromeki PRIVATE poromeki_x11 poromeki_wayland poromeki_idle
                      poromeki_saver_run poromeki_xscreensaver_list)

# make install: the hack where XScreenSaver looks for hacks, a link to it on the path and the
# options file of XScreenSaver's settings dialog (the desktop entries are in packaging.cmake).
include(GNUInstallDirs)
install(TARGETS poromeki RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
# The link is relative, so the tree can move (DESTDIR, --prefix at install time).
file(RELATIVE_PATH poromeki_link_target "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/poromeki")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  message(STATUS \"Installing: \${bin}/poromeki -> ${poromeki_link_target}\")
  file(CREATE_LINK \"${poromeki_link_target}\" \"\${bin}/poromeki\" SYMBOLIC)
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../install/poromeki.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
