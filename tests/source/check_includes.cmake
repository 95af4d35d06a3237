# The layers test of source.cmake. Given: COMPILER, WORK (a scratch folder), and one
# include path per layer of the game (base, input, graphics, play, screens, shell) and
# per room around it (machine, session, sdl, headless), its folders separated by "|".

# layer | header | sees or misses
set(cases
    "base|platform/vga.h|sees"
    "base|base/game_defs.h|sees"
    "base|input/keyboard.h|misses"
    "base|graphics/font.h|misses"
    "base|src/play/ship.h|misses"
    "input|base/game_state.h|sees"
    "input|graphics/font.h|misses"
    "graphics|base/game_state.h|sees"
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
    "shell|backends/headless/headless.h|misses"
    "shell|backends/sdl/keymap.h|misses"
    "shell|machine/machine.h|misses"
    "play|machine/backend.h|misses"
    "base|machine/machine.h|misses"
    "shell|session/runner.h|misses"
    "machine|platform/vga.h|sees"
    "machine|machine/speaker/tone_schedule.h|sees"
    "machine|base/game_state.h|misses"
    "machine|backends/sdl/sdl_parts.h|misses"
    "machine|session/script.h|misses"
    "session|machine/driver.h|sees"
    "session|base/game_state.h|sees"
    "session|backends/headless/headless.h|misses"
    "session|backends/sdl/sdl_parts.h|misses"
    "sdl|machine/machine.h|sees"
    "sdl|backends/sdl/keymap.h|sees"
    "sdl|session/record.h|misses"
    "sdl|backends/headless/headless.h|misses"
    "sdl|programs/zader.cpp|misses"
    "sdl|shell/zader.h|misses"
    "headless|session/runner.h|misses"
    "headless|programs/zader_sim.cpp|misses"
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
