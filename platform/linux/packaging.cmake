# make install, beyond the hack itself (saver.cmake): the entry through which MATE's and Xfce's
# screen savers list the hack (it gives them the program to run on their window), and the
# manual page.
include(GNUInstallDirs)
set(POROMEKI_HACK "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/poromeki")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/poromeki-screensaver.desktop.in
               ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop @ONLY)
install(FILES ${POROMEKI_GEN_DIR}/screensavers/poromeki.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/poromeki.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
