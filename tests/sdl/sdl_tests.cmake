# The tests of the real SDL backend: the game's core on zader_sdl instead of the
# headless machine, with SDL's dummy video and disk audio drivers and its virtual
# joysticks: the present path, key events, the key map, the speaker, the gamepads and
# the window's own keys and icon.
add_executable(zader_sdl_tests ${PROJECT_SOURCE_DIR}/tests/sdl/present_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/input_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/keymap_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/dom_keys_match_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/gamepad_test.cpp
                               ${PROJECT_SOURCE_DIR}/tests/sdl/window_test.cpp
                               ${PROJECT_SOURCE_DIR}/backends/web/dom_keys.cpp)
target_link_libraries(zader_sdl_tests PRIVATE ${ZADER_CORE} zader_sdl zader_tree
                                              GTest::gtest GTest::gtest_main)
target_compile_definitions(zader_sdl_tests PRIVATE ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(zader_sdl_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES ENVIRONMENT "ZADER_MESSAGE_BOX=0")

# The speaker through the disk audio driver, which consumes its samples on the real
# clock: a machine busy with other tests would hold the driver's thread back, so these
# run alone.
add_executable(zader_sdl_speaker_tests ${PROJECT_SOURCE_DIR}/tests/sdl/speaker_test.cpp)
target_link_libraries(zader_sdl_speaker_tests PRIVATE ${ZADER_CORE} zader_sdl zader_tree
                                                      GTest::gtest GTest::gtest_main)
target_compile_definitions(zader_sdl_speaker_tests PRIVATE
                           ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(zader_sdl_speaker_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "ZADER_MESSAGE_BOX=0")
