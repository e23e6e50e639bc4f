# What `cmake --install` puts where desktops look, and the Debian package made from it by `cpack -G DEB`.
include(GNUInstallDirs)

set(ORVANTA_APP_ID "org.example.orvanta" CACHE STRING "AppStream id of the program (reverse DNS)")
set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(resources/org.example.orvanta.metainfo.xml.in ${generated}/${ORVANTA_APP_ID}.metainfo.xml @ONLY)
configure_file(resources/orvanta.1.in ${generated}/orvanta.1 @ONLY)
# Manual pages are installed compressed, without a time stamp, so the package is reproducible.
add_custom_command(OUTPUT ${generated}/orvanta.1.gz
  COMMAND gzip -9nc ${generated}/orvanta.1 > ${generated}/orvanta.1.gz
  DEPENDS ${generated}/orvanta.1 VERBATIM)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/resources/changelog > ${generated}/changelog.gz
  DEPENDS resources/changelog VERBATIM)
add_custom_target(orvanta_manual ALL DEPENDS ${generated}/orvanta.1.gz ${generated}/changelog.gz)

install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The feature modules, where the program looks for them (ORVANTA_MODULE_FOLDER).
install(TARGETS orvanta-network orvanta-printing orvanta-sound orvanta-link LIBRARY DESTINATION ${ORVANTA_MODULE_INSTALL_DIR})
install(FILES resources/orvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${ORVANTA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${generated}/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/orvanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES resources/orvanta.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
foreach(size 16 22 24 32 48 64 128)
  install(FILES resources/icons/orvanta-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orvanta.png)
endforeach()
install(FILES resources/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

# The Debian package. Its library dependencies are read from the program and its modules by
# dpkg-shlibdeps; what they cannot show is added by hand: Qt's platform plug-ins (loaded at run time) and the Arial-metric
# fonts the window layout is measured in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "The Orvanta developers")
set(CPACK_PACKAGE_CONTACT "The Orvanta developers <${ORVANTA_AUTHOR_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "metronome and tune-up tones for musicians")
set(CPACK_PACKAGE_DESCRIPTION "Orvanta keeps time while you practise and plays the notes you tune to:
a metronome from 40 to 210 beats per minute with a click or a red flash,
reference notes at your pitch reference, your own instruments' string notes,
notes offset by cents and the LucyTuning notes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_HOME_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libaubio5 is loaded by the tuner when it first listens, so the binary does not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, libaubio5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
