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
  # Debian's libnewmat10-dev: its exception text and tracer list are
  # process-wide, so models on several threads at once are not safe.
  set(VUZIZA_NEWMAT_THREAD_SAFE OFF)
  find_path(NEWMAT_INCLUDE_DIR newmat/newmat.h REQUIRED)
  find_library(NEWMAT_LIBRARY NAMES newmat REQUIRED)
  if(NOT TARGET vuziza::newmat)
    add_library(vuziza::newmat UNKNOWN IMPORTED)
    set_target_properties(vuziza::newmat PROPERTIES
      IMPORTED_LOCATION "${NEWMAT_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${NEWMAT_INCLUDE_DIR}")
  endif()
endif()

if(VUZIZA_NEWMAT_THREAD_SAFE)
  message(STATUS "newmat: built from its sources with per-thread state (thread-safe)")
else()
  message(WARNING "newmat without per-thread exception state: the library is NOT thread-safe "
    "(models on several threads at once may crash or mix their error messages). "
    "Build newmat in with -DVUZIZA_NEWMAT_SOURCE_DIR=$(scripts/newmat-source DIR).")
endif()

# JPEG 2000 image data (IC "C8", "M8") through OpenJPEG (Debian: libopenjp2-7-dev).
# AUTO: used when found; ON: required; OFF: not used (C8 and M8 segments then
# do not decode). A private dependency of the library: no installed header
# includes OpenJPEG's.
set(VUZIZA_OPENJPEG AUTO CACHE STRING "Decode JPEG 2000 image data with OpenJPEG (AUTO, ON, OFF)")
set_property(CACHE VUZIZA_OPENJPEG PROPERTY STRINGS AUTO ON OFF)
set(VUZIZA_HAVE_OPENJPEG OFF)
if(NOT VUZIZA_OPENJPEG STREQUAL "OFF")
  # Header and library found directly (Debian's OpenJPEGConfig.cmake names
  # tools that libopenjp2-7-dev does not install); works for cross sysroots.
  find_path(OPENJPEG_INCLUDE_DIR openjpeg.h PATH_SUFFIXES openjpeg-2.5 openjpeg-2.4 openjpeg-2.3)
  find_library(OPENJPEG_LIBRARY NAMES openjp2)
  if(OPENJPEG_INCLUDE_DIR AND OPENJPEG_LIBRARY)
    set(VUZIZA_HAVE_OPENJPEG ON)
    if(NOT TARGET vuziza::openjp2)
      add_library(vuziza::openjp2 UNKNOWN IMPORTED)
      set_target_properties(vuziza::openjp2 PROPERTIES
        IMPORTED_LOCATION "${OPENJPEG_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${OPENJPEG_INCLUDE_DIR}")
    endif()
  elseif(VUZIZA_OPENJPEG STREQUAL "ON")
    message(FATAL_ERROR "VUZIZA_OPENJPEG=ON but OpenJPEG (openjpeg.h, libopenjp2) was not found")
  endif()
endif()
message(STATUS "JPEG 2000 through OpenJPEG: ${VUZIZA_HAVE_OPENJPEG}")

# Bi-level image data (IC "C1", "M1": ITU-T T.4 fax coding) through libtiff's
# fax decoder (Debian: libtiff-dev). AUTO: used when found; ON: required; OFF:
# not used (C1 and M1 segments then do not decode). Private to the library
# like OpenJPEG. Needs libtiff 4.5 or later (per-handle message handlers).
set(VUZIZA_LIBTIFF AUTO CACHE STRING "Decode bi-level image data with libtiff (AUTO, ON, OFF)")
set_property(CACHE VUZIZA_LIBTIFF PROPERTY STRINGS AUTO ON OFF)
set(VUZIZA_HAVE_LIBTIFF OFF)
if(NOT VUZIZA_LIBTIFF STREQUAL "OFF")
  find_path(LIBTIFF_INCLUDE_DIR tiffio.h)
  find_library(LIBTIFF_LIBRARY NAMES tiff)
  set(libtiff_recent OFF)
  if(LIBTIFF_INCLUDE_DIR AND LIBTIFF_LIBRARY)
    # TIFFOpenOptionsSetErrorHandlerExtR came with libtiff 4.5 (20221213).
    file(STRINGS ${LIBTIFF_INCLUDE_DIR}/tiffvers.h libtiff_version REGEX "^#define TIFFLIB_VERSION [0-9]+")
    string(REGEX REPLACE ".* ([0-9]+).*" "\\1" libtiff_version "${libtiff_version}")
    if(libtiff_version GREATER_EQUAL 20221213)
      set(libtiff_recent ON)
    endif()
  endif()
  if(libtiff_recent)
    set(VUZIZA_HAVE_LIBTIFF ON)
    if(NOT TARGET vuziza::tiff)
      add_library(vuziza::tiff UNKNOWN IMPORTED)
      set_target_properties(vuziza::tiff PROPERTIES
        IMPORTED_LOCATION "${LIBTIFF_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${LIBTIFF_INCLUDE_DIR}")
    endif()
  elseif(VUZIZA_LIBTIFF STREQUAL "ON")
    message(FATAL_ERROR "VUZIZA_LIBTIFF=ON but libtiff 4.5 or later (tiffio.h, libtiff) was not found")
  endif()
endif()
message(STATUS "Bi-level (T.4) through libtiff: ${VUZIZA_HAVE_LIBTIFF}")
