# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes from it.
# Included from the top CMakeLists.txt after the targets exist.

include(GNUInstallDirs)

set(TAMBREL_APP_ID org.tambrel.Controller)
set(_tambrel_data ${PROJECT_SOURCE_DIR}/data)

install(TARGETS tambrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_tambrel_data}/${TAMBREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_tambrel_data}/${TAMBREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_tambrel_data}/${TAMBREL_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME tambrel-controller)
set(CPACK_PACKAGE_VENDOR "Tambrel controller developers")
set(CPACK_PACKAGE_CONTACT "Tambrel controller developers <maintainers@tambrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control panel for a MIDI synthesizer voice")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package installs where the program was built to be installed, so that an installed copy
# recognises its own bin folder and keeps the bank in the user's data folder.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Below the summary line: CPack folds it into the package's long description.
set(CPACK_PACKAGE_DESCRIPTION
    "Every knob of an external monophonic synthesizer voice is a control in one\nwindow, and moving it sends its MIDI message at once. With patch memories,\na random patch, an on-screen keyboard and a step sequencer.")
find_program(TAMBREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAMBREL_DPKG_SHLIBDEPS)
  # The run-time libraries, with their versions, as the linked program needs them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, librtmidi6, libstdc++6, libc6")
endif()

include(CPack)
