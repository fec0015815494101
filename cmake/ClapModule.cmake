include(${CMAKE_CURRENT_LIST_DIR}/PluginBinary.cmake)

# Lays out NAME.clap, the one shared library a CLAP host loads, at the top of
# the build tree. Like the VST3 bundle it exports one symbol, clap_entry
# (version script), and carries its own C++ runtime and libgcc, so it loads
# beside hosts and plug-ins with other runtimes.
function(korvax_clap_module target)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  set(exports "${PROJECT_SOURCE_DIR}/cmake/clap-exports.map")
  korvax_plugin_binary(${target} EXPORTS ${exports})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".clap"
    OUTPUT_NAME "${ARG_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
