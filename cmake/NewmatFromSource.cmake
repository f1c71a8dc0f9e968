# newmat built from its sources into the library (VUZIZA_NEWMAT_SOURCE_DIR), for
# toolchains with no prebuilt newmat: clang with libc++, Android's NDK, ...
#
# The tree is newmat 1.10.4 as Debian builds it: the upstream sources with
# Debian's patches applied, which switch on its namespaces (NEWMAT, RBD_COMMON)
# and the standard library in include.h, and then cmake/newmat-thread-local.patch,
# which makes newmat's exception and tracer state per thread.
# scripts/newmat-source fetches and patches such a tree. Its objects go into
# libvuziza itself (one library to ship); its headers install as <newmat/...>,
# where Debian's package puts them.
set(newmat_dir ${VUZIZA_NEWMAT_SOURCE_DIR})
if(NOT EXISTS ${newmat_dir}/newmat.h OR NOT EXISTS ${newmat_dir}/include.h)
  message(FATAL_ERROR "VUZIZA_NEWMAT_SOURCE_DIR=${newmat_dir} is not a newmat source tree")
endif()
file(STRINGS ${newmat_dir}/include.h newmat_namespaces REGEX "^#define use_namespace")
if(NOT newmat_namespaces)
  message(FATAL_ERROR "${newmat_dir}/include.h does not define use_namespace: apply Debian's "
    "patches to the newmat sources (scripts/newmat-source DIR fetches and patches them)")
endif()
# cmake/newmat-thread-local.patch gives each thread its own exception text and
# tracer list; without it the library is not safe on several threads.
file(STRINGS ${newmat_dir}/myexcept.h newmat_thread_local REGEX "static thread_local Tracer\\* last")
if(newmat_thread_local)
  set(VUZIZA_NEWMAT_THREAD_SAFE ON)
else()
  set(VUZIZA_NEWMAT_THREAD_SAFE OFF)
endif()

# The library's sources and headers, as Debian's build lists them.
set(VUZIZA_NEWMAT_SOURCES
  newmat1.cpp newmat2.cpp newmat3.cpp newmat4.cpp newmat5.cpp newmat6.cpp
  newmat7.cpp newmat8.cpp newmatex.cpp bandmat.cpp submat.cpp myexcept.cpp
  cholesky.cpp evalue.cpp fft.cpp hholder.cpp jacobi.cpp newfft.cpp
  sort.cpp svd.cpp newmatrm.cpp newmat9.cpp)
set(VUZIZA_NEWMAT_HEADERS
  include.h boolean.h controlw.h myexcept.h newmat.h newmatnl.h newmatrm.h
  solution.h newmatap.h newmatio.h newmatrc.h precisio.h)
list(TRANSFORM VUZIZA_NEWMAT_SOURCES PREPEND ${newmat_dir}/)

# The headers as <newmat/...>, with the config.h that Debian's patched include.h
# includes (the autoconf one only names the package, so it stays empty here).
set(newmat_include ${PROJECT_BINARY_DIR}/newmat-include)
foreach(header ${VUZIZA_NEWMAT_HEADERS})
  configure_file(${newmat_dir}/${header} ${newmat_include}/newmat/${header} COPYONLY)
endforeach()
# Written through configure_file, which leaves an unchanged file alone, so a
# new configure does not rebuild newmat.
file(WRITE ${PROJECT_BINARY_DIR}/newmat-config.h.in
  "/* newmat built from its sources with vuziza: no configuration needed. */\n")
configure_file(${PROJECT_BINARY_DIR}/newmat-config.h.in ${newmat_include}/newmat/config.h COPYONLY)

# Third-party code: compiled with its own warnings off. Its objects join libvuziza.
add_library(vuziza_newmat_objects OBJECT ${VUZIZA_NEWMAT_SOURCES})
target_include_directories(vuziza_newmat_objects PRIVATE ${newmat_include}/newmat)
target_compile_options(vuziza_newmat_objects PRIVATE -w)
set_target_properties(vuziza_newmat_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)

# vuziza::newmat: the headers (as system headers, so they never trip -Werror;
# an installed package's include folders are system folders anyway).
add_library(vuziza_newmat INTERFACE)
add_library(vuziza::newmat ALIAS vuziza_newmat)
set_target_properties(vuziza_newmat PROPERTIES EXPORT_NAME newmat)
target_include_directories(vuziza_newmat SYSTEM INTERFACE $<BUILD_INTERFACE:${newmat_include}>)
target_include_directories(vuziza_newmat INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set(VUZIZA_NEWMAT_BUILT_IN ON)
