# Install rules: headers, the library, the CMake package (quarvelConfig.cmake,
# quarvelConfigVersion.cmake, exported targets) and quarvel.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUARVEL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/quarvel")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/quarvel"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(TARGETS quarvel EXPORT quarvelTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(EXPORT quarvelTargets
  NAMESPACE quarvel::
  DESTINATION "${QUARVEL_CMAKE_DIR}")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/quarvelConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/quarvelConfig.cmake"
  INSTALL_DESTINATION "${QUARVEL_CMAKE_DIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/quarvelConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/quarvelConfig.cmake"
  "${PROJECT_BINARY_DIR}/quarvelConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/FindGMP.cmake"
  DESTINATION "${QUARVEL_CMAKE_DIR}")

configure_file("${PROJECT_SOURCE_DIR}/cmake/quarvel.pc.in"
  "${PROJECT_BINARY_DIR}/quarvel.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/quarvel.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
