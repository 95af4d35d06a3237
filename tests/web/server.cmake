# The page's server (scripts/web_server.js) under node's test runner, in the native
# build, where it runs early: it needs node, not the browser build.
find_program(ZADER_NODE node)
if(ZADER_NODE)
  add_test(NAME web.Server
           COMMAND ${ZADER_NODE} --test --test-reporter=tap
                   ${PROJECT_SOURCE_DIR}/tests/web/server_test.js)
  set_tests_properties(web.Server PROPERTIES LABELS web)
else()
  message(STATUS "node not found: the page server's test (web.Server) is left out")
endif()
