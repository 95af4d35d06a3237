# The hit-table generator: it draws the boulder and saucer outlines on the headless
# screen and writes their per-row bounds as Colision.tbl. Regenerate the shipped file
# with `cmake --build <build dir> --target hit_tables`.
add_library(zader_hit_table_maker STATIC ${PROJECT_SOURCE_DIR}/tools/hit_table_maker.cpp)
target_link_libraries(zader_hit_table_maker PUBLIC ${ZADER_CORE} zader_headless zader_tree)

add_executable(zader-make-hit-tables ${PROJECT_SOURCE_DIR}/tools/make_hit_tables.cpp)
target_link_libraries(zader-make-hit-tables PRIVATE zader_hit_table_maker)

add_custom_target(hit_tables
  COMMAND zader-make-hit-tables ${PROJECT_SOURCE_DIR}/data/Colision.tbl
  DEPENDS zader-make-hit-tables
  COMMENT "Writing data/Colision.tbl from the drawn outlines"
  VERBATIM)

# The unit tests make the table again and compare it with the shipped file.
if(ZADER_TESTS)
  target_link_libraries(zader_tests PRIVATE zader_hit_table_maker)
endif()

# The Windows icon of zader.exe (desktop/zader.ico), made from the window's built-in icon;
# regenerate it with `cmake --build <build dir> --target windows_icon`. A test makes it
# again and compares it with the shipped file.
if(TARGET zader_sdl AND NOT WIN32)
  add_executable(zader-make-windows-icon ${PROJECT_SOURCE_DIR}/tools/make_windows_icon.cpp)
  target_link_libraries(zader-make-windows-icon PRIVATE zader_sdl zader_tree)
  add_custom_target(windows_icon
    COMMAND zader-make-windows-icon ${PROJECT_SOURCE_DIR}/desktop/zader.ico
    DEPENDS zader-make-windows-icon
    COMMENT "Writing desktop/zader.ico from the window's icon"
    VERBATIM)
  if(ZADER_TESTS)
    add_test(NAME tools.WindowsIconIsTheWindowIcon
             COMMAND sh -c "\"$1\" \"$2\" && cmp \"$2\" \"$3\"" sh
                     $<TARGET_FILE:zader-make-windows-icon>
                     ${CMAKE_CURRENT_BINARY_DIR}/zader.ico ${PROJECT_SOURCE_DIR}/desktop/zader.ico)
    set_tests_properties(tools.WindowsIconIsTheWindowIcon PROPERTIES LABELS tools)
  endif()
endif()
# The scripted player that makes the records of tests/records (see there).
add_executable(zader-record-player ${PROJECT_SOURCE_DIR}/tools/record_player.cpp)
target_link_libraries(zader-record-player PRIVATE zader_session ${ZADER_CORE} zader_headless
                                                  zader_tree)
