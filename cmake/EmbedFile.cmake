# korvax_embed_file(TARGET NAMESPACE FUNCTION FILE)
# Compiles FILE into TARGET as the bytes returned by
#   std::span<const std::uint8_t> NAMESPACE::FUNCTION();
# The source is regenerated whenever FILE changes.
set(KORVAX_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file_source.cmake)

function(korvax_embed_file target namespace function file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAMESPACE=${namespace} -DFUNCTION=${function}
            -P ${KORVAX_EMBED_SCRIPT}
    DEPENDS ${file} ${KORVAX_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
