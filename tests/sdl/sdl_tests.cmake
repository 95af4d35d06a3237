# The tests of the real SDL backend: the game's core on platform_sdl instead of the
# headless machine, with SDL's dummy video and disk audio drivers.
add_executable(zader_sdl_tests ${PROJECT_SOURCE_DIR}/tests/sdl/speaker_test.cpp)
target_link_libraries(zader_sdl_tests PRIVATE ${ZADER_CORE} platform_sdl
                                              GTest::gtest GTest::gtest_main)
gtest_discover_tests(zader_sdl_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
