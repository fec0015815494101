# velmor_ui.so in velmor.lv2: Velmor's editor as the bundle's LV2 UI. It
# exports lv2ui_descriptor only, and carries its own C++ runtime, libgcc,
# libpng and zlib like the VST3 bundle, so it needs the C library and libxcb
# alone.
set(_lv2ui_exports ${PROJECT_SOURCE_DIR}/cmake/lv2ui-exports.map)
add_library(velmor_lv2ui MODULE ${CMAKE_CURRENT_LIST_DIR}/ui_main.cpp $<TARGET_OBJECTS:korvax_lv2ui_module>)
target_link_libraries(velmor_lv2ui PRIVATE korvax_lv2ui velmor_lv2_edition velmor_processor velmor_editor_art)
korvax_plugin_binary(velmor_lv2ui EXPORTS ${_lv2ui_exports})
set_target_properties(velmor_lv2ui PROPERTIES
  PREFIX ""
  OUTPUT_NAME "velmor_ui"
  LIBRARY_OUTPUT_DIRECTORY "${VELMOR_LV2_BUNDLE}")
unset(_lv2ui_exports)
