# The Debian package (make package, or cpack -G DEB in a build tree): the
# programs, the libraries with their headers, the pkg-config and CMake package
# files and the licence, all that cmake --install installs, under /usr.
# trsplay is installed here, once its folder has defined it.
include(GNUInstallDirs)
if(TARGET trsplay AND NOT WIN32)
  install(TARGETS trsplay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarsle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tarsle developers <tarsle@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "exact integer tracker-music engine, module converter and console players")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "trsconv converts tracker modules to TRS images, trsplay plays modules and TRS files
on the sound device, trsrender renders them to WAV. The engine is a static C library
(integer fixed-point, 32 channels, no allocation) with a converter for hosts that
takes the module bytes; both are found through pkg-config or find_package.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs' library dependencies (libasound2, libc6, libstdc++6, ...),
# as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
