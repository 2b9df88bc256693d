# Install rules: headers, the library, the CMake package (quarvelConfig.cmake,
# quarvelConfigVersion.cmake, exported targets), quarvel.pc and the
# calculator.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUARVEL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/quarvel")
set(QUARVEL_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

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

# quarvel.pc finds its prefix from its own place (${pcfiledir}), so the
# package works wherever it is installed, `cmake --install --prefix` included.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUARVEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(QUARVEL_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(QUARVEL_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH QUARVEL_PC_UP "${CMAKE_INSTALL_PREFIX}/${QUARVEL_PKGCONFIG_DIR}"
    "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" QUARVEL_PC_UP "${QUARVEL_PC_UP}")
  set(QUARVEL_PC_PREFIX "\${pcfiledir}/${QUARVEL_PC_UP}")
  set(QUARVEL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(QUARVEL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/quarvel.pc.in"
  "${PROJECT_BINARY_DIR}/quarvel.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/quarvel.pc"
  DESTINATION "${QUARVEL_PKGCONFIG_DIR}")

if(TARGET quarvel-cli)
  # A shared libquarvel is found next to the installed calculator.
  file(RELATIVE_PATH QUARVEL_BIN_TO_LIB "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
    "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(quarvel-cli PROPERTIES INSTALL_RPATH "$ORIGIN/${QUARVEL_BIN_TO_LIB}")
  install(TARGETS quarvel-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
