# Installation and the Debian package.
#
# Layout under the prefix, which the program finds relative to its own folder
# (src/util/folders.h), so that the tree works from any prefix and when moved:
#   bin/ruva
#   share/ruva/resources     configuration, themes, icons, compiled translations
#   share/ruva/ruvakernel    the kernel package that the user's Python runs
#   share/ruva/tools         the built-in tool descriptors
#   share/applications, share/icons/hicolor, share/metainfo   desktop integration
# Fixed folder names rather than GNUInstallDirs: the program looks for exactly this.

set(RUVA_INSTALL_DATA share/ruva)

# Installing and packaging take what has been built; they do not build `all` (which
# holds every test suite) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS ruva RUNTIME DESTINATION bin)

install(DIRECTORY resources/ DESTINATION ${RUVA_INSTALL_DATA}/resources
        PATTERN CMakeLists.txt EXCLUDE
        PATTERN "*.ts" EXCLUDE
        PATTERN "*.py" EXCLUDE
        PATTERN "__pycache__" EXCLUDE)
# The compiled translations come from the build folder (resources/CMakeLists.txt).
if(TARGET ruva_translations)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/resources/translations/
          DESTINATION ${RUVA_INSTALL_DATA}/resources/translations
          FILES_MATCHING PATTERN "*.qm")
endif()

install(DIRECTORY ruvakernel/ DESTINATION ${RUVA_INSTALL_DATA}/ruvakernel
        PATTERN "__pycache__" EXCLUDE
        PATTERN "*.pyc" EXCLUDE)

# The installed program finds its tool descriptors in the `tools` folder beside its
# `resources` folder (the installation folder).
install(DIRECTORY tools/ DESTINATION ${RUVA_INSTALL_DATA}/tools
        FILES_MATCHING PATTERN "*.py"
        PATTERN "__pycache__" EXCLUDE)

# Desktop integration.
# The interface that users' compiled tools implement.
install(FILES src/tools/ruvatoolplugin.h DESTINATION include/ruva)

install(FILES packaging/linux/ruva.desktop DESTINATION share/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES resources/appicons/ruvalogo${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ruva.png)
endforeach()
install(FILES resources/appicons/ruvalogo.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ruva.svg)
# The release date honours SOURCE_DATE_EPOCH, so that a rebuild gives the same file.
string(TIMESTAMP RUVA_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(packaging/linux/org.ruva.Ruva.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/org.ruva.Ruva.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/org.ruva.Ruva.metainfo.xml
        DESTINATION share/metainfo)

# The Debian package: `cpack -G DEB` in the build folder gives ruva_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME ruva)
set(CPACK_PACKAGE_VENDOR "The Ruva developers")
set(CPACK_PACKAGE_CONTACT "The Ruva developers <packages@ruva.dev>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDE for interactive and scientific Python work")
set(CPACK_PACKAGE_DESCRIPTION
    "Ruva puts a multi-file code editor beside interactive Python shells. Every shell runs the user's code in its own Python process, under an interpreter that the user chooses.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://ruva.dev")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt and C++ runtime come from the libraries the program links (dpkg-shlibdeps,
# in dpkg-dev); without it, the same packages by name. Python is run, not linked, so
# it is named in any case; the kernel needs 3.8 or later.
find_program(RUVA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RUVA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.8)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15) | libqt5gui5-gles (>= 5.15), libqt5widgets5 (>= 5.15), libqt5network5 (>= 5.15), libqt5printsupport5 (>= 5.15), python3 (>= 3.8)")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-numpy, python3-matplotlib, python3-pyqt5, python3-tk")
include(CPack)
