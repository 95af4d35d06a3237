# The tests of the real window: its failure path without a display, and runs under Xvfb.

add_test(NAME window.graphics_failure
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/graphics_failure.sh $<TARGET_FILE:zader>
                 ${PROJECT_SOURCE_DIR}/data)
add_test(NAME window.smoke
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/window_smoke.sh $<TARGET_FILE:zader>
                 ${PROJECT_SOURCE_DIR}/data)
add_test(NAME window.installed_launcher
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/installed_launcher.sh
                 ${PROJECT_SOURCE_DIR}/scripts/zader-installed.sh $<TARGET_FILE:zader>
                 ${PROJECT_SOURCE_DIR}/data)
add_test(NAME window.message_box
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/message_box.sh $<TARGET_FILE:zader>
                 ${PROJECT_SOURCE_DIR}/data)
add_test(NAME window.comforts
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/window_comforts.sh $<TARGET_FILE:zader>
                 $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR}/data)
add_test(NAME window.record_replay
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/record_replay.sh $<TARGET_FILE:zader>
                 $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(window.smoke window.message_box window.comforts PROPERTIES TIMEOUT 90
                     RUN_SERIAL TRUE)
add_test(NAME window.best_games
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/best_games.sh $<TARGET_FILE:zader>
                 $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR}/data
                 ${PROJECT_SOURCE_DIR}/tests/records)
set_tests_properties(window.record_replay window.best_games PROPERTIES TIMEOUT 300
                     RUN_SERIAL TRUE)
set_tests_properties(window.graphics_failure window.smoke window.installed_launcher
                     window.message_box window.comforts window.record_replay
                     window.best_games PROPERTIES ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/window/lsan.supp:print_suppressions=0")
set_tests_properties(window.graphics_failure window.smoke window.installed_launcher
                     window.message_box window.comforts window.record_replay
                     window.best_games PROPERTIES LABELS window)
