# The library's dependencies. zlib and libjpeg (and optional codecs) are private
# to the library: no installed header includes them. newmat is public: its
# matrix types and exception class are part of the interface.
# On Debian, scripts/setup installs them all.
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)

# newmat: vuziza::newmat carries its headers (and, when prebuilt, its library).
if(VUZIZA_NEWMAT_SOURCE_DIR)
  # Built from its sources into the library, with the library's own toolchain
  # (clang and libc++, Android's NDK, ...).
  include(${CMAKE_CURRENT_LIST_DIR}/NewmatFromSource.cmake)
else()
  # Debian's libnewmat10-dev.
  find_path(NEWMAT_INCLUDE_DIR newmat/newmat.h REQUIRED)
  find_library(NEWMAT_LIBRARY NAMES newmat REQUIRED)
  if(NOT TARGET vuziza::newmat)
    add_library(vuziza::newmat UNKNOWN IMPORTED)
    set_target_properties(vuziza::newmat PROPERTIES
      IMPORTED_LOCATION "${NEWMAT_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${NEWMAT_INCLUDE_DIR}")
  endif()
endif()
