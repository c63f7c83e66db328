# The Debian package: `cpack -G DEB` in the build folder (scripts/package) makes
# glemo-vizevo_<version>-<release>_<arch>.deb from what `cmake --install` puts under /usr.
set(CPACK_PACKAGE_NAME glemo-vizevo)
set(CPACK_PACKAGE_VENDOR "The Glemo Vizevo developers")
set(CPACK_PACKAGE_CONTACT "Glemo Vizevo developers <glemo-vizevo@glemo-vizevo.example>" CACHE STRING
    "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operate a laboratory chiller and record its readings")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Glemo Vizevo works a laboratory chiller over a serial port: the chiller's
front panel from the PC (the Virtual Panel), unattended temperature cycles of
up to five timed set-point steps on up to three channels, and the chiller's
readings recorded to a data file, during a cycle or in a monitor-only mode.
It comes with its user's manual, a chiller simulator to practise on,
glemo-data (a data file as CSV, a summary, a plot or a live view) and
glemo-run (a run without a display, optionally published over MQTT).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${GLEMO_HOMEPAGE})
# The libraries the programs link (Qt 6, libmosquitto) are read off the binaries by dpkg-shlibdeps. The help
# window's search reads its collection through Qt's SQLite driver, a plugin that no binary names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xchm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postrm)

include(CPack)
