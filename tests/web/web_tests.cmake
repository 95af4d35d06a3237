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

add_test(NAME web.Page
         COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/browser_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
add_test(NAME web.Phone
         COMMAND ${ZADER_NODE} --test-reporter=tap ${PROJECT_SOURCE_DIR}/tests/web/phone_test.js
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
set_tests_properties(web.Page web.Phone PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE ENVIRONMENT
  "ZADER_PAGE_DIR=${ZADER_PAGE_DIR};ZADER_SIM_JS=$<TARGET_FILE:zader-sim>;ZADER_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
