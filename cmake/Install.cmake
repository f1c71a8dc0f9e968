include(CMakePackageConfigHelpers)

# The library, its public headers (src/CMakeLists.txt) and, when newmat is built
# in, newmat's headers; the tool installs itself (tools/CMakeLists.txt).
set(vuziza_export_targets vuziza)
if(VUZIZA_NEWMAT_BUILT_IN)
  list(APPEND vuziza_export_targets vuziza_newmat)
  foreach(header ${VUZIZA_NEWMAT_HEADERS} config.h)
    install(FILES ${PROJECT_BINARY_DIR}/newmat-include/newmat/${header}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/newmat)
  endforeach()
endif()
install(TARGETS ${vuziza_export_targets} EXPORT vuzizaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT vuzizaTargets NAMESPACE vuziza:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vuziza)

# What a consumer of the package needs besides vuzizaTargets.cmake: newmat when
# it is not built in, and the private dependencies only for a static library
# (a shared library already carries them).
if(VUZIZA_NEWMAT_BUILT_IN)
  set(VUZIZA_CONFIG_NEWMAT "# newmat is built into the library; its headers are installed with it.")
else()
  set(VUZIZA_CONFIG_NEWMAT [[
# newmat's types are part of the interface (Debian: libnewmat10-dev).
find_path(VUZIZA_NEWMAT_INCLUDE_DIR newmat/newmat.h)
find_library(VUZIZA_NEWMAT_LIBRARY NAMES newmat)
if(NOT VUZIZA_NEWMAT_INCLUDE_DIR OR NOT VUZIZA_NEWMAT_LIBRARY)
  set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
  set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "vuziza needs newmat (newmat/newmat.h and libnewmat)")
  return()
endif()
if(NOT TARGET vuziza::newmat)
  add_library(vuziza::newmat UNKNOWN IMPORTED)
  set_target_properties(vuziza::newmat PROPERTIES
    IMPORTED_LOCATION "${VUZIZA_NEWMAT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${VUZIZA_NEWMAT_INCLUDE_DIR}")
endif()]])
endif()
if(BUILD_SHARED_LIBS)
  set(VUZIZA_CONFIG_PRIVATE_DEPENDENCIES "# zlib and libjpeg are private to the shared library.")
else()
  set(VUZIZA_CONFIG_PRIVATE_DEPENDENCIES "# A static library: its users link its dependencies too.\nfind_dependency(ZLIB)\nfind_dependency(JPEG)")
  if(VUZIZA_HAVE_OPENJPEG)
    string(APPEND VUZIZA_CONFIG_PRIVATE_DEPENDENCIES [[

if(NOT TARGET vuziza::openjp2)
  find_library(VUZIZA_OPENJPEG_LIBRARY NAMES openjp2)
  if(NOT VUZIZA_OPENJPEG_LIBRARY)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "vuziza was built with OpenJPEG (libopenjp2)")
    return()
  endif()
  add_library(vuziza::openjp2 UNKNOWN IMPORTED)
  set_target_properties(vuziza::openjp2 PROPERTIES IMPORTED_LOCATION "${VUZIZA_OPENJPEG_LIBRARY}")
endif()]])
  endif()
  if(VUZIZA_HAVE_LIBTIFF)
    string(APPEND VUZIZA_CONFIG_PRIVATE_DEPENDENCIES [[

if(NOT TARGET vuziza::tiff)
  find_library(VUZIZA_LIBTIFF_LIBRARY NAMES tiff)
  if(NOT VUZIZA_LIBTIFF_LIBRARY)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "vuziza was built with libtiff")
    return()
  endif()
  add_library(vuziza::tiff UNKNOWN IMPORTED)
  set_target_properties(vuziza::tiff PROPERTIES IMPORTED_LOCATION "${VUZIZA_LIBTIFF_LIBRARY}")
endif()]])
  endif()
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vuzizaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vuzizaConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vuziza)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vuzizaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vuzizaConfig.cmake ${PROJECT_BINARY_DIR}/vuzizaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vuziza)

# The .pc file finds the prefix relative to itself, so an installed tree can move.
file(RELATIVE_PATH VUZIZA_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
if(VUZIZA_NEWMAT_BUILT_IN)
  set(VUZIZA_PC_NEWMAT "")
else()
  set(VUZIZA_PC_NEWMAT " -lnewmat")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vuziza.pc.in ${PROJECT_BINARY_DIR}/vuziza.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vuziza.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
