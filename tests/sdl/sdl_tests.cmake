# The tests of the real SDL backend: the game's core on zader_sdl instead of the
# headless machine, with SDL's dummy video and disk audio drivers and its virtual
# joysticks: the present path, key events, the key map, the speaker, the gamepads and
# the window's own keys and icon; and under Xvfb, the frame end on a real X display.
add_executable(zader_sdl_tests ${PROJECT_SOURCE_DIR}/tests/sdl/present_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/input_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/keymap_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/dom_keys_match_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/gamepad_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/window_test.cpp)
target_link_libraries(zader_sdl_tests PRIVATE ${ZADER_CORE} zader_sdl zader_dom_keys zader_tree
                                              GTest::gtest GTest::gtest_main)
target_compile_definitions(zader_sdl_tests PRIVATE ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(zader_sdl_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     TEST_FILTER "-X11FrameEvents.*:X11Present*"
                     PROPERTIES LABELS sdl ENVIRONMENT "ZADER_MESSAGE_BOX=0")
# The frame end and the picture on a real X display, under Xvfb (a screen that holds
# the largest window of the picture's tests).
if(NOT WIN32)
  target_sources(zader_sdl_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/sdl/x11_frame_events_test.cpp
                                         ${PROJECT_SOURCE_DIR}/tests/sdl/x11_present_test.cpp)
  add_test(NAME sdl.x11_frame_events
           COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:zader_sdl_tests>
                   --gtest_filter=X11FrameEvents.*)
  set_tests_properties(sdl.x11_frame_events PROPERTIES TIMEOUT 60 LABELS sdl ENVIRONMENT
    "ZADER_X11_TESTS=1;ZADER_MESSAGE_BOX=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/window/lsan.supp:print_suppressions=0")
  add_test(NAME sdl.x11_present
           COMMAND xvfb-run -a -s "-screen 0 2400x1800x24 -noreset" $<TARGET_FILE:zader_sdl_tests>
                   --gtest_filter=X11Present*)
  set_tests_properties(sdl.x11_present PROPERTIES TIMEOUT 120 LABELS sdl ENVIRONMENT
    "ZADER_X11_TESTS=1;ZADER_MESSAGE_BOX=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/window/lsan.supp:print_suppressions=0")
endif()

# The speaker through the disk audio driver, which consumes its samples on the real
# clock: a machine busy with other tests would hold the driver's thread back, so these
# run alone.
add_executable(zader_sdl_speaker_tests ${PROJECT_SOURCE_DIR}/tests/sdl/speaker_test.cpp)
target_link_libraries(zader_sdl_speaker_tests PRIVATE ${ZADER_CORE} zader_sdl zader_tree
                                                      GTest::gtest GTest::gtest_main)
target_compile_definitions(zader_sdl_speaker_tests PRIVATE
                           ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(zader_sdl_speaker_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES RUN_SERIAL TRUE LABELS sdl ENVIRONMENT "ZADER_MESSAGE_BOX=0")
