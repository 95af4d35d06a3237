# The board's tests over HTTP (label `board`): a board on SQLite in one process, fed
# the committed records and records of the scripted player, then its faults.
add_test(NAME board.sqlite
         COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/board/board_test.py
                 --board $<TARGET_FILE:zader-board> --sim $<TARGET_FILE:zader-sim>
                 --player $<TARGET_FILE:zader-record-player>
                 --source ${PROJECT_SOURCE_DIR})
set_tests_properties(board.sqlite PROPERTIES LABELS board TIMEOUT 600)

# Two boards on a throwaway PostgreSQL cluster (skipped where none can be made).
add_test(NAME board.postgres
         COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/board/postgres_test.py
                 --board $<TARGET_FILE:zader-board> --sim $<TARGET_FILE:zader-sim>
                 --source ${PROJECT_SOURCE_DIR})
set_tests_properties(board.postgres PROPERTIES LABELS board TIMEOUT 900 SKIP_RETURN_CODE 77)

# The SQLite board's faults: killed while it proves and at chosen writes, a full disk,
# a read-only database (these two need mounts, and are skipped without them), and
# verifiers that crash, loop, report a sanitizer's fault, write, say nothing or are slow.
foreach(fault kill disk readonly verifier)
  add_test(NAME board.faults.${fault}
           COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/board/faults_test.py --case ${fault}
                   --board $<TARGET_FILE:zader-board> --sim $<TARGET_FILE:zader-sim>
                   --source ${PROJECT_SOURCE_DIR})
  set_tests_properties(board.faults.${fault} PROPERTIES LABELS board TIMEOUT 600
                       SKIP_RETURN_CODE 77)
endforeach()

# The page's Hall of fame client (backends/web/page/hall.js) under node against a board.
find_program(ZADER_NODE node)
if(ZADER_NODE)
  add_test(NAME board.page_client
           COMMAND ${ZADER_NODE} ${PROJECT_SOURCE_DIR}/tests/board/page_client_test.js
                   $<TARGET_FILE:zader-board> $<TARGET_FILE:zader-sim> ${PROJECT_SOURCE_DIR})
  set_tests_properties(board.page_client PROPERTIES LABELS board TIMEOUT 300)
endif()
