# The Hall of fame server (board/, programs/zader_board.cpp): Linux only, on Debian's
# cpp-httplib (a shared library built with zlib, so it unpacks gzip bodies), SQLite,
# libpq, nlohmann-json, OpenSSL (SHA-256), and libbrotlienc and zlib for the listings'
# compressed copies (both come with cpp-httplib's package).
# The board sees the game only through the zader-sim program; no room of the game's
# is on its include path, nor is it on theirs.
if(WIN32)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(BOARD_DEPS REQUIRED IMPORTED_TARGET cpp-httplib sqlite3 libpq openssl
                  libbrotlienc zlib)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

zader_room(board board)
add_library(zader_board_core STATIC
  ${PROJECT_SOURCE_DIR}/board/sha256.cpp ${PROJECT_SOURCE_DIR}/board/record_text.cpp
  ${PROJECT_SOURCE_DIR}/board/players.cpp ${PROJECT_SOURCE_DIR}/board/rate_limit.cpp
  ${PROJECT_SOURCE_DIR}/board/verdict.cpp ${PROJECT_SOURCE_DIR}/board/faults.cpp
  ${PROJECT_SOURCE_DIR}/board/prover.cpp ${PROJECT_SOURCE_DIR}/board/sqlite_connection.cpp
  ${PROJECT_SOURCE_DIR}/board/postgres_connection.cpp ${PROJECT_SOURCE_DIR}/board/store.cpp
  ${PROJECT_SOURCE_DIR}/board/server.cpp ${PROJECT_SOURCE_DIR}/board/page_files.cpp
  ${PROJECT_SOURCE_DIR}/board/answer_encoding.cpp)
target_include_directories(zader_board_core PUBLIC ${ZADER_LAYERS}/board)
target_link_libraries(zader_board_core PUBLIC PkgConfig::BOARD_DEPS nlohmann_json::nlohmann_json
                                              Threads::Threads)
# The test build's fault hooks (board/faults.h): a test stops the board at a chosen write.
if(ZADER_TESTS)
  target_compile_definitions(zader_board_core PRIVATE ZADER_BOARD_FAULT_HOOKS)
endif()

add_executable(zader-board ${PROJECT_SOURCE_DIR}/programs/zader_board.cpp)
target_link_libraries(zader-board PRIVATE zader_board_core zader_version)
if(ZADER_SANITIZE)
  target_compile_definitions(zader-board PRIVATE ZADER_BOARD_SANITIZED)
endif()

if(ZADER_TESTS)
  add_executable(zader_board_tests ${PROJECT_SOURCE_DIR}/tests/board/board_unit_test.cpp)
  target_link_libraries(zader_board_tests PRIVATE zader_board_core GTest::gtest GTest::gtest_main)
  target_compile_definitions(zader_board_tests PRIVATE
    ZADER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(zader_board_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS board)
  include(${PROJECT_SOURCE_DIR}/tests/board/board_tests.cmake)
endif()

# The board's benchmark's load client (bench/board_bench.py drives it).
add_executable(zader-board-load ${PROJECT_SOURCE_DIR}/bench/board_bench_load.cpp)
target_link_libraries(zader-board-load PRIVATE PkgConfig::BOARD_DEPS Threads::Threads)
