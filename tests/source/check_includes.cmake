# The layers test of source.cmake. Given: COMPILER, WORK (a scratch folder), and one
# include path per layer (base, input, graphics, play, screens, shell), its folders
# separated by "|".

# layer | header | sees or misses
set(cases
    "base|platform/vga.h|sees"
    "base|shell/game_defs.h|sees"
    "base|input/keyboard.h|misses"
    "base|graphics/font.h|misses"
    "base|src/play/ship.h|misses"
    "input|shell/game_state.h|sees"
    "input|graphics/font.h|misses"
    "graphics|shell/game_state.h|sees"
    "graphics|input/keyboard.h|misses"
    "graphics|play/ship.h|misses"
    "play|graphics/ship_model.h|sees"
    "play|input/keyboard.h|sees"
    "play|screens/display.h|misses"
    "play|shell/zader.h|misses"
    "screens|graphics/font.h|sees"
    "screens|play/ship.h|misses"
    "screens|shell/title.h|misses"
    "shell|play/ship.h|sees"
    "shell|screens/help.h|sees"
    "shell|platform/headless/headless.h|misses"
    "shell|platform/sdl/keymap.h|misses"
)

file(MAKE_DIRECTORY ${WORK})
set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  string(REPLACE "|" ";" folders "${${layer}}")
  list(TRANSFORM folders PREPEND -I)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" probe)
  file(WRITE ${WORK}/${probe}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${folders} ${WORK}/${probe}.cpp
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(expected STREQUAL "sees")
    set(ok FALSE)
    if(status EQUAL 0)
      set(ok TRUE)
    endif()
  else()
    # It must fail for the missing header itself (GCC's words or Clang's), not for
    # anything else.
    string(FIND "${errors}" "${header}: No such file" gcc)
    string(FIND "${errors}" "'${header}' file not found" clang)
    set(ok FALSE)
    if(NOT status EQUAL 0 AND (gcc GREATER_EQUAL 0 OR clang GREATER_EQUAL 0))
      set(ok TRUE)
    endif()
  endif()
  if(ok)
    message(STATUS "ok: ${layer} ${expected} ${header}")
  else()
    message(STATUS "WRONG: ${layer} was to be a layer that ${expected} ${header}:\n${errors}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layers")
endif()
