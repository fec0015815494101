# Runs the generators into WORK_DIR and compares their output with the
# committed files in ART_DIR byte for byte.
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} atlas ${FONT} ${ART_DIR}/LiberationSans-LICENSE.txt ${WORK_DIR}/caption_atlas.bin
  RESULT_VARIABLE atlas_rc)
execute_process(COMMAND ${GENERATOR} dials ${WORK_DIR}/dial_strip.png RESULT_VARIABLE dials_rc)
if(NOT atlas_rc EQUAL 0 OR NOT dials_rc EQUAL 0)
  message(FATAL_ERROR "the generators failed (atlas ${atlas_rc}, dials ${dials_rc})")
endif()
foreach(name caption_atlas.bin dial_strip.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ART_DIR}/${name} ${WORK_DIR}/${name}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${ART_DIR}/${name} differs from a fresh run; run `make art` and commit the result")
  endif()
endforeach()
