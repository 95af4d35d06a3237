# The tests of the real window: its failure path without a display, the installed
# launcher, and under Xvfb the title, the message box, the window's comforts, a recorded
# session and its replays, and the best games. They follow the game through the
# window's status file (window_support.sh) and never sleep in the hope that it went on,
# so a loaded machine only slows them: each has an Xvfb of its own, and they run side
# by side with the other tests.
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
add_test(NAME window.best_games
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/best_games.sh $<TARGET_FILE:zader>
                 $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR}/data)
# The window ends when its X server goes away, its audio thread resting or not.
add_test(NAME window.lost_display
         COMMAND ${PROJECT_SOURCE_DIR}/tests/window/lost_display.sh $<TARGET_FILE:zader>
                 ${PROJECT_SOURCE_DIR}/data)
set(zader_window_tests window.graphics_failure window.smoke window.installed_launcher
                       window.message_box window.comforts window.record_replay
                       window.best_games window.lost_display)
set_tests_properties(${zader_window_tests} PROPERTIES LABELS window TIMEOUT 120 ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/window/lsan.supp:print_suppressions=0")
