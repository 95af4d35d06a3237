# The tests of the browser build: every zader-sim scenario through the wasm
# zader-sim under node (a compiler difference in the maths would show there), and
# the page in a real headless Chromium (browser_test.js, and phone_test.js for touch,
# gamepads and offline play; node's test runner, with
# puppeteer-core installed by `npm ci` from the committed package-lock.json).
enable_testing()
find_program(ZADER_NODE node REQUIRED)

file(GLOB scenario_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/scenarios/*.sim)
foreach(script ${scenario_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME web.Scenario.${name}MatchesTheNativeOutput
           COMMAND ${PROJECT_SOURCE_DIR}/tests/web/sim_scenario.sh ${ZADER_NODE}
                   $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR} ${name})
endforeach()

# The scripts from strangers, case by case, as the native tests run them.
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/strangers/cases.txt stranger_cases REGEX "^[A-Za-z_]+ [|]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tests/strangers/cases.txt)
foreach(row ${stranger_cases})
  string(REGEX REPLACE " [|].*" "" name "${row}")
  add_test(NAME web.Strangers.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/web/strangers.sh ${ZADER_NODE}
                   $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR} ${name})
endforeach()

# The committed records, proved by the wasm zader-sim as by the native one.
set(ZADER_RECORDS_PREFIX web.)
set(ZADER_RECORDS_NODE ${ZADER_NODE})
include(${PROJECT_SOURCE_DIR}/tests/records/records.cmake)

add_test(NAME web.Page
         COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/browser_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
add_test(NAME web.Phone
         COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/phone_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
# The page's tests wait on its own clock (its test exports), each in a Chromium and on a
# port of its own, so they run beside one another.
set_tests_properties(web.Page web.Phone PROPERTIES TIMEOUT 300 ENVIRONMENT
  "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SIM_JS=$<TARGET_FILE:zader-sim>;ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# The best games in the page (best.js): kept, proved by zader-sim, replayed, refused; an
# hour's session of the scripted player (zader-record-player for node) replayed.
# The two long replays run as a test of their own, beside the rest (best_test.js picks
# its half by ZADER_BEST_PART).
add_test(NAME web.BestGames
         COMMAND ${CMAKE_COMMAND} -E env ZADER_BEST_PART=rest
                 ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/best_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
add_test(NAME web.BestGamesLongReplays
         COMMAND ${CMAKE_COMMAND} -E env ZADER_BEST_PART=long
                 ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/best_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
set_tests_properties(web.BestGames web.BestGamesLongReplays PROPERTIES TIMEOUT 600 ENVIRONMENT
  "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SIM_JS=$<TARGET_FILE:zader-sim>;ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZADER_RECORD_PLAYER_JS=$<TARGET_FILE:zader-record-player>")

# The session's journal in the browser's storage (journal_test.js): its pieces, the games
# kept from it, two tabs and a dead one, storage that fills up, the program's memory.
add_test(NAME web.Journal
         COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/journal_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
set_tests_properties(web.Journal PROPERTIES TIMEOUT 600 ENVIRONMENT
  "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SIM_JS=$<TARGET_FILE:zader-sim>;ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# The page with a board: a native build of this tree configured with -DZADER_BOARD=ON
# (./test gives its own build) lends its zader-board and zader-sim.
set(ZADER_NATIVE_BUILD "" CACHE PATH
    "A native build with zader-board, for the page's tests with a board (empty: left out)")
if(ZADER_NATIVE_BUILD)
  # The page as ./play --web serves it, from zader-board.
  add_test(NAME web.BoardPage
           COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/board_page_test.js
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
  set_tests_properties(web.BoardPage PROPERTIES TIMEOUT 300 ENVIRONMENT
    "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZADER_BOARD=${ZADER_NATIVE_BUILD}/zader-board")
  # The Hall of fame in the page (hall.js) against a real zader-board on SQLite, with the
  # native zader-sim as its verifier (skipped where that build has no board).
  add_test(NAME web.HallOfFame
           COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/hall_test.js
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
  set_tests_properties(web.HallOfFame PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 ENVIRONMENT
    "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR};\
ZADER_BOARD_EXE=${ZADER_NATIVE_BUILD}/zader-board;ZADER_NATIVE_SIM=${ZADER_NATIVE_BUILD}/zader-sim")
else()
  message(STATUS "ZADER_NATIVE_BUILD is empty: the page's tests with a board are left out")
endif()

# Every test of the browser build is labelled `web` (the records' also `records`).
get_property(web_tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${web_tests} APPEND PROPERTY LABELS web)
