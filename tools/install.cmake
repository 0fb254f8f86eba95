# Installing the engine as a library for other hosts: the static libraries, the
# headers in one folder per target (each target names its own folder in its
# install interface), a package file for find_package and one for pkg-config,
# the licence; and the programs trsconv and trsrender (trsplay, built later,
# in cmake/package.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TRS_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/trsengine)
set(TRS_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/trsengine)

set(TRS_INSTALL_LIBS trsengine trscompat trsformat)
if(TARGET trsconvert)
  list(APPEND TRS_INSTALL_LIBS trsconvert)
  install(FILES ${PROJECT_SOURCE_DIR}/converter/trsconvert.h DESTINATION ${TRS_INSTALL_INCLUDE}/converter)
endif()
install(TARGETS ${TRS_INSTALL_LIBS} EXPORT trsengineTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The engine's public headers only: the state's layout (state.h) stays private.
install(FILES ${PROJECT_SOURCE_DIR}/engine/trsengine.h ${PROJECT_SOURCE_DIR}/engine/engine.h
  DESTINATION ${TRS_INSTALL_INCLUDE}/engine)
install(FILES ${PROJECT_SOURCE_DIR}/format/trs.h ${PROJECT_SOURCE_DIR}/format/check.h
  ${PROJECT_SOURCE_DIR}/format/trscheck.h DESTINATION ${TRS_INSTALL_INCLUDE}/format)
install(EXPORT trsengineTargets NAMESPACE trsengine:: DESTINATION ${TRS_INSTALL_CMAKE})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/trsengineConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/trsengineConfig.cmake INSTALL_DESTINATION ${TRS_INSTALL_CMAKE})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/trsengineConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trsengineConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/trsengineConfigVersion.cmake DESTINATION ${TRS_INSTALL_CMAKE})

# pkg-config: relocatable, found beside the libraries.
configure_file(${CMAKE_CURRENT_LIST_DIR}/trsengine.pc.in ${CMAKE_CURRENT_BINARY_DIR}/trsengine.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trsengine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/trsengine)

# The programs. The players' clip helper stays inside: trs_render16 gives hosts
# the same clipped frames.
install(TARGETS trsconv trsrender RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
