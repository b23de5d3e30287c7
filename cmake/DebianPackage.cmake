# The Debian package of the command-line tool, made by "cpack -G DEB" in a
# native build tree (scripts/package.sh does it, with the distribution's
# hardening flags): what "cmake --install" installs, the tool, its manual
# page and /usr/share/doc/quorlend (copyright, changelog), with dependencies
# on the shared libraries the tool really links, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dunvarra")
set(CPACK_PACKAGE_CONTACT "Quorlend developers <quorlend@dunvarra.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and extract SMSSM, VAF, BIN and VCT game archives")
# One string (a CMake list would reach the control file joined by ';'), in
# lines that fit the 80 columns of "apt show".
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "quorlend lists and extracts the archives of one game maker's titles,\n"
    "delivering pictures and DIFF sprites as BMP or PNG files and packed\n"
    "members decompressed, with the member names in UTF-8. It also draws a\n"
    "contact sheet of an archive's pictures, labelled with their names.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorlend)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sheet's labels draw the Japanese of member names with it; without it
# they come out as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-ipafont-gothic)
include(CPack)

# /usr/share/doc/quorlend: the licence in the machine-readable copyright
# format and a changelog for this version, both compressed as Debian wants
# them (gzip -9n: no name, no time stamp). The changelog's date is the
# configure time, or SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP QUORLEND_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(package_docs ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${package_docs}/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${package_docs}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf changelog
    DEPENDS ${package_docs}/changelog
    WORKING_DIRECTORY ${package_docs}
    VERBATIM)
add_custom_target(quorlend_package_docs ALL DEPENDS ${package_docs}/changelog.gz)
# So that "--target quorlend" is enough before "cmake --install".
add_dependencies(quorlend quorlend_package_docs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${package_docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorlend)
