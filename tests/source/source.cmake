# Tests of the source tree itself.

# The layers of the game's libraries (src/layers.cmake) and the rooms around them
# (machine, session, the backends): a header of a higher or a sibling layer or room is
# not on a library's include path. Each case compiles a one-line file
# with a library's include path and expects it to compile or to miss the header.
set(layer_paths)
foreach(layer base input graphics play screens shell machine session sdl headless)
  list(APPEND layer_paths
       "-D${layer}=$<JOIN:$<TARGET_PROPERTY:zader_${layer},INCLUDE_DIRECTORIES>,|>")
endforeach()
add_test(NAME source.includes_reach_only_lower_layers
         COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layer_probes ${layer_paths}
                 -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# Every "Sections:" line lists its file's section dividers, in order, in one format.
add_test(NAME source.sections_lines_list_the_dividers_in_order
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_sections.sh ${PROJECT_SOURCE_DIR})

# One claim a sentence in README.md, FILES.md, HACKING.md and docs/*.md: sentences of at
# most 25 words on average in each file, and none past 45.
add_test(NAME source.prose_keeps_one_claim_a_sentence
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_prose.py ${PROJECT_SOURCE_DIR})
set_tests_properties(source.prose_keeps_one_claim_a_sentence PROPERTIES LABELS source)
set_tests_properties(source.includes_reach_only_lower_layers
                     source.sections_lines_list_the_dividers_in_order PROPERTIES LABELS source)
