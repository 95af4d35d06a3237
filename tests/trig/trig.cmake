# The ship's sine and cosine over millions of the headings that turning reaches, checked
# bit for bit against mpmath, and the constants of base/exact_trig.cpp recomputed.
# Debian's python3 comes first: python3-mpmath is installed for it.
find_program(ZADER_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(ZADER_PYTHON3 python3 REQUIRED)

add_executable(zader_turn_angles ${CMAKE_CURRENT_LIST_DIR}/turn_angles.cpp)
target_link_libraries(zader_turn_angles PRIVATE zader_base zader_tree)

# Two million frames turning left from the spawn heading, as many turning right, and a
# million of mixed play: four million distinct headings. The sanitizers' build, ten times
# slower at the arithmetic, takes a fifth of them.
if(ZADER_SANITIZE)
  set(turn_frames 400000 400000 200000)
else()
  set(turn_frames 2000000 2000000 1000000)
endif()
add_test(NAME trig.turn_headings_round_as_mpmath_rounds_them
         COMMAND ${ZADER_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check_turns.py
                 $<TARGET_FILE:zader_turn_angles> ${turn_frames})

add_test(NAME trig.constants_are_the_nearest_to_their_values
         COMMAND ${ZADER_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check_constants.py
                 ${PROJECT_SOURCE_DIR}/src/base/exact_trig.cpp)
set_tests_properties(trig.turn_headings_round_as_mpmath_rounds_them
                     trig.constants_are_the_nearest_to_their_values PROPERTIES LABELS trig)
