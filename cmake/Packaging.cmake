# The Debian package: everything `cmake --install` puts in place, under /usr.
# Its dependencies are found by dpkg-shlibdeps from what the programs and the
# library link, not written by hand. `make package` configures the `package`
# preset (prefix /usr, so that the library lands in Debian's multiarch folder)
# and runs cpack there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taplab)
set(CPACK_PACKAGE_VENDOR "TAPLAB")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test bench for contactless card readers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "TAPLAB is a desktop test bench for contactless card readers: it opens a reader, loads keys\n"
  "and exercises MIFARE and other cards through it. The package holds the program (with its\n"
  "desktop entry), the reader-access library libvqrf32 with its header, pkg-config and CMake\n"
  "files, the emulated reader on a serial line (vqrf32-emu), the command-file runner\n"
  "(taplab-run), the card image tool (taplab-dump), and the Python package vqrf32 over the\n"
  "library with its pytest plugin.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TAPLAB developers <taplab@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python package needs an interpreter; its plugin, pytest.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= 3.9)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pytest")
# The programs find libvqrf32 inside the package itself.
include(GNUInstallDirs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/reader)
set(CPACK_STRIP_FILES ON)
include(CPack)
