# The tests of the Windows build, run under Wine from the cross build's own folder (its
# ctest); they compare with the native build in ZADER_NATIVE_BUILD. Every scenario
# through zader-sim.exe, byte for byte; a save over an existing zaderdata; pictures and
# the native records' verdicts as natively; zader.exe's window, its record replayed and
# verified natively, its frame wait's polls, and the player's folder from anywhere. The Wine prefixes
# live in the build folder, one for the programs without a window and one for each
# test with windows (see wine_prefix.sh); the first test makes them.
enable_testing()
set(ZADER_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(windows_tests ${PROJECT_SOURCE_DIR}/tests/windows)

add_test(NAME windows.WinePrefixesAreReady
         COMMAND ${windows_tests}/wine_prefix.sh ${ZADER_WINEPREFIX} ${ZADER_WINEPREFIX}-window
                 ${ZADER_WINEPREFIX}-polls ${ZADER_WINEPREFIX}-player)
set_tests_properties(windows.WinePrefixesAreReady PROPERTIES FIXTURES_SETUP wine)

file(GLOB scenario_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/scenarios/*.sim)
set(wine_tests)
foreach(script ${scenario_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME windows.Scenario.${name}MatchesTheNativeOutput
           COMMAND ${windows_tests}/wine_scenario.sh $<TARGET_FILE:zader-sim>
                   ${PROJECT_SOURCE_DIR} ${name})
  list(APPEND wine_tests windows.Scenario.${name}MatchesTheNativeOutput)
endforeach()

add_test(NAME windows.SaveRewritesZaderdataAsTheNativeSaveDoes
         COMMAND ${windows_tests}/wine_save.sh $<TARGET_FILE:zader-sim>
                 ${ZADER_NATIVE_BUILD}/zader-sim ${PROJECT_SOURCE_DIR}/data)
add_test(NAME windows.PicturesAreBytesAndNativeRecordsVerifyAsNatively
         COMMAND ${windows_tests}/wine_files.sh $<TARGET_FILE:zader-sim>
                 ${ZADER_NATIVE_BUILD}/zader-sim ${PROJECT_SOURCE_DIR})
add_test(NAME windows.PlayersFolderServesEveryStartAndReplaysLeaveItsSettings
         COMMAND ${windows_tests}/wine_player.sh $<TARGET_FILE:zader> ${PROJECT_SOURCE_DIR})
add_test(NAME windows.WindowDrawsTheTitleAndItsRecordReplaysNatively
         COMMAND ${windows_tests}/wine_window.sh $<TARGET_FILE:zader> ${ZADER_NATIVE_BUILD}/zader
                 ${ZADER_NATIVE_BUILD}/zader-sim ${PROJECT_SOURCE_DIR}/data)
add_test(NAME windows.FrameWaitSleepsAsNatively
         COMMAND ${windows_tests}/wine_polls.sh $<TARGET_FILE:zader> ${ZADER_NATIVE_BUILD}/zader
                 ${PROJECT_SOURCE_DIR}/data)
list(APPEND wine_tests windows.SaveRewritesZaderdataAsTheNativeSaveDoes
     windows.PicturesAreBytesAndNativeRecordsVerifyAsNatively
     windows.PlayersFolderServesEveryStartAndReplaysLeaveItsSettings
     windows.WindowDrawsTheTitleAndItsRecordReplaysNatively windows.FrameWaitSleepsAsNatively)
set_tests_properties(${wine_tests} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
set_tests_properties(windows.WinePrefixesAreReady ${wine_tests} PROPERTIES
                     ENVIRONMENT "ZADER_WINEPREFIX=${ZADER_WINEPREFIX}")
set_tests_properties(windows.WindowDrawsTheTitleAndItsRecordReplaysNatively PROPERTIES
                     ENVIRONMENT "ZADER_WINEPREFIX=${ZADER_WINEPREFIX}-window")
set_tests_properties(windows.FrameWaitSleepsAsNatively PROPERTIES
                     ENVIRONMENT "ZADER_WINEPREFIX=${ZADER_WINEPREFIX}-polls")
set_tests_properties(windows.PlayersFolderServesEveryStartAndReplaysLeaveItsSettings PROPERTIES
                     ENVIRONMENT "ZADER_WINEPREFIX=${ZADER_WINEPREFIX}-player")
set_tests_properties(windows.PlayersFolderServesEveryStartAndReplaysLeaveItsSettings PROPERTIES
                     TIMEOUT 240)

# Every test of the Windows build runs under Wine: all are labelled `wine`.
get_property(windows_tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${windows_tests} APPEND PROPERTY LABELS wine)
