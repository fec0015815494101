include(${CMAKE_CURRENT_LIST_DIR}/PluginBinary.cmake)

# Lays out NAME.vst3/Contents/x86_64-linux/NAME.so with
# Contents/Resources/moduleinfo.json next to it.
#
# korvax_class_id(OUT ID): the 32-hex-digit class identifier of a plug-in ID,
# the MD5 digest of the ID with the version bits of byte 6 and the variant
# bits of byte 8 set, exactly as the factory derives it.
function(korvax_class_id out id)
  string(MD5 digest "${id}")
  string(TOUPPER "${digest}" digest)
  string(SUBSTRING "${digest}" 0 12 head)
  string(SUBSTRING "${digest}" 13 3 byte6low_and_7)
  string(SUBSTRING "${digest}" 16 1 byte8high)
  string(SUBSTRING "${digest}" 17 15 tail)
  math(EXPR high "(0x${byte8high} & 0x3) | 0x8" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${high}" 2 1 high)
  string(TOUPPER "${high}" high)
  set(${out} "${head}4${byte6low_and_7}${high}${tail}" PARENT_SCOPE)
endfunction()

# The module exports exactly GetPluginFactory, ModuleEntry and ModuleExit
# (version script); everything else stays inside. It carries its own C++
# runtime and libgcc: hosts that ship or preload an older libstdc++ would
# otherwise refuse to load it, and two plug-ins never share runtime state.
# Unreferenced sections are dropped: the static runtime then leaves out
# std::random_device and its arc4random, which would raise the oldest C
# library the bundle loads on from 2.35 to 2.36.
# A test-only bundle may name a version script of its own (EXPORT_MAP).
function(korvax_vst3_bundle target)
  cmake_parse_arguments(ARG "" "NAME;ID;VERSION;VENDOR;URL;EMAIL;SUBCATEGORIES;EXPORT_MAP" "" ${ARGN})
  set(exports "${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
  if(ARG_EXPORT_MAP)
    set(exports "${ARG_EXPORT_MAP}")
  endif()
  korvax_plugin_binary(${target} EXPORTS ${exports})
  set(bundle "${CMAKE_BINARY_DIR}/${ARG_NAME}.vst3")
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${ARG_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/x86_64-linux")
  korvax_class_id(CLASS_ID "${ARG_ID}")
  set(NAME "${ARG_NAME}")
  set(VERSION "${ARG_VERSION}")
  set(VENDOR "${ARG_VENDOR}")
  set(URL "${ARG_URL}")
  set(EMAIL "${ARG_EMAIL}")
  string(REPLACE "|" "\", \"" SUBCATEGORIES "${ARG_SUBCATEGORIES}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moduleinfo.json.in "${bundle}/Contents/Resources/moduleinfo.json" @ONLY)
  set_property(TARGET ${target} PROPERTY KORVAX_BUNDLE_DIR "${bundle}")
endfunction()
