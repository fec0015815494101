# The link rules every plug-in binary shares, whatever its format: it exports
# only what the version script EXPORTS names, carries its own C++ runtime and
# libgcc (so it loads beside hosts and plug-ins with other runtimes), drops
# unused sections, and leaves no symbol undefined but the C library's.
function(korvax_plugin_binary target)
  cmake_parse_arguments(ARG "" "EXPORTS" "" ${ARGN})
  target_link_options(${target} PRIVATE -Wl,--version-script=${ARG_EXPORTS} -static-libstdc++ -static-libgcc
    -Wl,--gc-sections)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
  # The fuzzing build leaves the coverage hooks to the fuzzer executable.
  if(NOT KORVAX_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  endif()
endfunction()
