# The Debian package of the command-line tool, made by "cpack -G DEB" in a
# native build tree (scripts/package.sh does it): what "cmake --install"
# installs, the tool and its manual page, with dependencies on the shared
# libraries the tool really links, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dunvarra")
set(CPACK_PACKAGE_CONTACT "Quorlend developers <quorlend@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and extract SMSSM, VAF, BIN and VCT game archives")
set(CPACK_PACKAGE_DESCRIPTION
    "quorlend lists and extracts the archives of one game maker's titles, delivering pictures\n"
    "and DIFF sprites as BMP files, packed members decompressed, with UTF-8 names.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorlend)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
