# The two other players of the same music that the benchmark and the fidelity
# tool compare with: imported targets PkgConfig::XMP and PkgConfig::OPENMPT,
# and TRS_PEERS_FOUND, false when either is missing.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(XMP QUIET IMPORTED_TARGET libxmp)
  pkg_check_modules(OPENMPT QUIET IMPORTED_TARGET libopenmpt)
endif()
if(XMP_FOUND AND OPENMPT_FOUND)
  set(TRS_PEERS_FOUND TRUE)
else()
  set(TRS_PEERS_FOUND FALSE)
endif()
