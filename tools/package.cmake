# The Debian package: cpack -G DEB (or tools/build.sh package) makes
# kivo_VERSION_ARCH.deb from the installation, with its library dependencies
# found by dpkg-shlibdeps.

# What Debian wants beside the program: the copyright and the changelog.
install(FILES tools/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kivo)
if(GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
    COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/tools/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/debian/changelog)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kivo)
endif()

find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE KIVO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(KIVO_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KIVO developers <developers@kivo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive siteswap juggling animator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "kivo_${PROJECT_VERSION}_${KIVO_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KIVO_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Type a juggling pattern in an extended siteswap notation at a text prompt;
KIVO checks it, proposes how many balls it needs and how they start in the
two hands, and animates two hands juggling it on a 320x200, 256-colour
picture, in a window or right in the terminal, with a tone for each throw.
Single keys change the speed, the zoom and the drawing while it runs.
.
kivo-export records the same animation as an animated GIF, PNG frames or a
CSV trace.")
include(CPack)
