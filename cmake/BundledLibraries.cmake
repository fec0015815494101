# zlib and libpng go inside the plug-in, so a host never has to provide them
# and no host's own copy can clash with ours. Every ZLIB::ZLIB and PNG::PNG in
# the tree is the static library below; find_package(PNG) or (ZLIB) later
# keeps it.
#
# Debian's libz.a is built as position-independent executable code: it links
# into a shared object once the export map keeps its symbols inside. Debian's
# libpng16.a reaches stderr directly, which a shared object cannot, so libpng
# is compiled here from Debian's source (scripts/fetch-libpng-source.sh).
# Found under names of our own: a build directory that once cached the
# shared libz for find_package(ZLIB) still gets the static one.
# pkg-config names the directories even where CMake could not learn the
# compiler's own (the fuzzing build probes without linking).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVAX_ZLIB_PC REQUIRED zlib)
find_library(KORVAX_ZLIB_STATIC NAMES libz.a HINTS ${KORVAX_ZLIB_PC_LIBDIR} REQUIRED)
find_path(KORVAX_ZLIB_INCLUDE zlib.h HINTS ${KORVAX_ZLIB_PC_INCLUDEDIR} REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${KORVAX_ZLIB_STATIC}"
  INTERFACE_INCLUDE_DIRECTORIES "${KORVAX_ZLIB_INCLUDE}")

set(KORVAX_LIBPNG_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/libpng" CACHE PATH "Debian's libpng source tree")
if(NOT EXISTS "${KORVAX_LIBPNG_SOURCE}/png.h")
  message(FATAL_ERROR "libpng source not found in ${KORVAX_LIBPNG_SOURCE}: run scripts/setup-debian.sh")
endif()

set(_png "${KORVAX_LIBPNG_SOURCE}")
add_library(korvax_png STATIC
  ${_png}/png.c ${_png}/pngerror.c ${_png}/pngget.c ${_png}/pngmem.c ${_png}/pngpread.c ${_png}/pngread.c
  ${_png}/pngrio.c ${_png}/pngrtran.c ${_png}/pngrutil.c ${_png}/pngset.c ${_png}/pngtrans.c ${_png}/pngwio.c
  ${_png}/pngwrite.c ${_png}/pngwtran.c ${_png}/pngwutil.c)
# The default configuration libpng ships for builds without its configure step.
configure_file(${_png}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
target_include_directories(korvax_png PUBLIC ${CMAKE_BINARY_DIR}/libpng ${_png})
target_link_libraries(korvax_png PUBLIC ZLIB::ZLIB m)
set_target_properties(korvax_png PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Someone else's code: its warnings are not ours to fix.
target_compile_options(korvax_png PRIVATE -w)
add_library(PNG::PNG ALIAS korvax_png)
unset(_png)
